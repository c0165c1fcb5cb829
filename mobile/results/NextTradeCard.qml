import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// What the strategy wants to hold after the last day, and how that differs from what it holds.
ResultCard {
    id: card
    objectName: "nextTradeCard"

    required property ResultsView view

    RowLayout {
        width: card.innerWidth
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: card.view.nextTradeTitle; font.pixelSize: 16; font.weight: Font.DemiBold }
            Label {
                Layout.fillWidth: true
                text: card.view.nextTradeSubtitle
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Material.hintTextColor
            }
        }
        InfoButton {
            Layout.alignment: Qt.AlignTop
            title: card.view.nextTradeTitle
            explanation: card.view.nextTradeInfo
        }
    }

    Label {
        visible: card.view.nextTradeRows.length === 0
        text: "All cash"
        color: Material.hintTextColor
    }

    Repeater {
        model: card.view.nextTradeRows
        RowLayout {
            required property var modelData
            width: card.innerWidth
            spacing: 8
            ColourDot { dot: modelData.colour }
            Label { text: modelData.ticker; font.weight: Font.DemiBold; font.pixelSize: 13 }
            Label {
                Layout.fillWidth: true
                text: modelData.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                color: Material.hintTextColor
            }
            Label {
                visible: modelData.change !== ""
                text: modelData.change
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: modelData.tone === "loss" ? "#B91C1C"
                     : modelData.tone === "gain" ? "#047857" : Material.hintTextColor
            }
            Label {
                Layout.minimumWidth: 40
                horizontalAlignment: Text.AlignRight
                text: modelData.weight
                font.pixelSize: 13
            }
        }
    }
}
