import QtQuick
import QtQuick.Controls.impl

// A monochrome icon of mobile/common/icons in the given colour.
IconImage {
    property string glyph
    source: glyph.length > 0 ? Qt.resolvedUrl("icons/" + glyph + ".svg") : ""
    sourceSize: Qt.size(48, 48)
    width: 24
    height: 24
}
