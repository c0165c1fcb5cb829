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

    padding: 14
    background: Rectangle {
        radius: 12
        color: card.down ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
        border.width: card.row.open ? 2 : 1
        border.color: card.row.open ? card.Material.primary : "#D9D9DE"
    }
    onClicked: PageRoutes.openStrategy(card, card.row.path)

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
                    text: card.row.title
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: card.row.subtitle
                    color: card.row.open ? card.Material.primary : card.Material.hintTextColor
                    elide: Text.ElideRight
                }
            }
            Sparkline {
                visible: card.row.values.length >= 2
                Layout.preferredWidth: 88
                Layout.preferredHeight: 40
                values: card.row.values
                color: card.row.gain ? "#047857" : "#B91C1C"
                strokeWidth: 2
            }
        }
        Label {
            Layout.fillWidth: true
            visible: text.length > 0
            text: card.row.description
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: card.Material.secondaryTextColor
        }
        RowLayout {
            visible: card.row.hasFigures
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [
                    { label: "Annual return", value: card.row.annual, color: card.row.gain ? "#047857" : "#B91C1C" },
                    { label: "Sharpe", value: card.row.sharpe, color: card.Material.foreground },
                    { label: "Max drawdown", value: card.row.drawdown, color: "#B91C1C" }
                ]
                ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 0
                    Label { text: modelData.label; font.pixelSize: 12; color: card.Material.hintTextColor }
                    Label { text: modelData.value; font.pixelSize: 15; font.weight: Font.DemiBold; color: modelData.color }
                }
            }
        }
    }
}
