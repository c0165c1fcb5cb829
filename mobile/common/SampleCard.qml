import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow
import "card_fields.js" as CardFields

// A built-in sample as an outlined card: name, tickers, description and cached figures.
// Tapping it opens the sample in the studio.
TapCard {
    id: card
    objectName: "sampleCard"
    property var row: ({})
    function field(name) { return CardFields.field(row, name) }

    // Tab reaches each card; Return or Space opens it.
    text: field("title")
    Accessible.description: "Opens it in the studio"
    padding: AppTheme.spacingCard
    highlighted: field("open")
    frame.fill: "transparent"
    onClicked: PageRoutes.openStrategy(card, card.field("path"))

    contentItem: ColumnLayout {
        spacing: AppTheme.spacingS
        CardHeading {
            Layout.fillWidth: true
            title: card.field("title")
            subtitle: card.field("subtitle")
            open: card.field("open")
            values: card.field("values")
            gain: card.field("gain")
            titleLines: 2
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: text.length > 0
            text: card.field("description")
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: card.Material.secondaryTextColor
        }
        RowLayout {
            visible: card.field("hasFigures")
            Layout.fillWidth: true
            spacing: AppTheme.spacingS
            Repeater {
                model: [
                    { label: "Annual return", value: card.field("annual"), color: card.field("gain") ? AppTheme.gain : AppTheme.loss },
                    { label: "Sharpe", value: card.field("sharpe"), color: card.Material.foreground },
                    { label: "Max drawdown", value: card.field("drawdown"), color: AppTheme.loss }
                ]
                ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 0
                    Label { textFormat: Text.PlainText; text: modelData.label; font.pixelSize: AppTheme.fontLabel; color: card.Material.hintTextColor }
                    Label { textFormat: Text.PlainText; text: modelData.value; font.pixelSize: AppTheme.fontSubtitle; font.weight: Font.DemiBold; color: modelData.color }
                }
            }
        }
    }
}
