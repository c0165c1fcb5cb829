import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// A built-in sample as an outlined card: name, tickers, description and cached figures.
// Tapping it opens the sample in the studio.
ItemDelegate {
    id: card
    objectName: "sampleCard"
    property var row: ({})
    // A row's field, or an empty one: a card whose row has gone away (the list rebuilt under a
    // search) still evaluates its bindings once more before it is destroyed.
    function field(name) {
        if (row && row[name] !== undefined) return row[name]
        return name === "values" ? [] : name === "open" || name === "hasFigures" ? false
             : name === "gain" ? true : ""
    }

    padding: 14
    background: Rectangle {
        radius: 12
        color: card.down ? AppTheme.overlayPressed : "transparent"
        border.width: card.field("open") ? 2 : 1
        border.color: card.field("open") ? card.Material.primary : AppTheme.cardOutline
    }
    onClicked: PageRoutes.openStrategy(card, card.field("path"))

    contentItem: ColumnLayout {
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: card.field("title")
                    font.pixelSize: AppTheme.fontTitleSmall
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: card.field("subtitle")
                    color: card.field("open") ? card.Material.primary : card.Material.hintTextColor
                    elide: Text.ElideRight
                }
            }
            Sparkline {
                visible: card.field("values").length >= 2
                Layout.preferredWidth: 88
                Layout.preferredHeight: 40
                values: card.field("values")
                color: card.field("gain") ? AppTheme.gain : AppTheme.loss
                strokeWidth: 2
            }
        }
        Label {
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
            spacing: 8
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
                    Label { text: modelData.label; font.pixelSize: AppTheme.fontLabel; color: card.Material.hintTextColor }
                    Label { text: modelData.value; font.pixelSize: AppTheme.fontSubtitle; font.weight: Font.DemiBold; color: modelData.color }
                }
            }
        }
    }
}
