import QtQuick
import QtQuick.Controls

// The small coloured badge of a block kind with its glyph in white.
Rectangle {
    property string glyph
    property color accent: "#047857"

    implicitWidth: 36
    implicitHeight: 36
    radius: 8
    color: accent

    Label {
        anchors.centerIn: parent
        text: parent.glyph
        color: "white"
        font.bold: true
        font.pixelSize: parent.glyph.length > 2 ? 11 : 15
    }
}
