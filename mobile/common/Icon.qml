import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts

// A monochrome icon of mobile/common/icons in the given colour, 24 pixels unless told otherwise
// (also inside layouts, which would otherwise take the 48-pixel source size).
IconImage {
    property string glyph
    source: glyph.length > 0 ? Qt.resolvedUrl("icons/" + glyph + ".svg") : ""
    sourceSize: Qt.size(48, 48)
    width: 24
    height: 24
    Layout.preferredWidth: width
    Layout.preferredHeight: height
}
