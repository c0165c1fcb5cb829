import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// The sentence view: the strategy as one plain-language sentence whose highlighted parts open
// the part editor.
Rectangle {
    id: card
    objectName: "sentenceCard"

    property var parts: []
    signal partTapped(int index)

    implicitHeight: sentenceColumn.implicitHeight + 32
    radius: AppTheme.radiusM
    color: AppTheme.surface
    border.color: AppTheme.border
    Column {
        id: sentenceColumn
        x: 16
        y: 16
        width: parent.width - 32
        spacing: AppTheme.spacingM
        Label {
            text: "TAP A HIGHLIGHTED PART TO CHANGE IT"
            font.pixelSize: AppTheme.fontCaption
            font.letterSpacing: 0.8
            color: card.Material.secondaryTextColor
        }
        PlainSentence {
            width: parent.width
            parts: card.parts
            onPartTapped: index => card.partTapped(index)
        }
        Label {
            width: parent.width
            text: "To add, remove or move blocks, switch to Blocks."
            wrapMode: Text.Wrap
            color: card.Material.secondaryTextColor
            font.pixelSize: AppTheme.fontBody
        }
    }
}
