import QtQuick
import QtQuick.Controls
import Kestrow

// The small coloured badge of a block kind with its glyph in white.
Rectangle {
    property string glyph
    property color accent: AppTheme.weightBlockAccent
    // The studio's rows draw the glyph a little lighter than the sheets do.
    property int glyphWeight: Font.Bold

    implicitWidth: 36
    implicitHeight: 36
    radius: AppTheme.radiusS
    color: accent

    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: parent.glyph
        color: AppTheme.onPrimary
        font.weight: parent.glyphWeight
        font.pixelSize: parent.glyph.length > 2 ? AppTheme.fontCaption : AppTheme.fontSubtitle
    }
}
