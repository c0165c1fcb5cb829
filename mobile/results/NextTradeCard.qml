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
            Label { textFormat: Text.PlainText; text: card.view.nextTradeTitle; font.pixelSize: AppTheme.fontTitleSmall; font.weight: Font.DemiBold }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: card.view.nextTradeSubtitle
                wrapMode: Text.Wrap
                font.pixelSize: AppTheme.fontLabel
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
            spacing: AppTheme.spacingS
            ColourDot { dot: modelData.colour }
            Label { textFormat: Text.PlainText; text: modelData.ticker; font.weight: Font.DemiBold; font.pixelSize: AppTheme.fontBody }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: modelData.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: AppTheme.fontLabel
                color: Material.hintTextColor
            }
            Label {
                textFormat: Text.PlainText
                visible: modelData.change !== ""
                text: modelData.change
                font.pixelSize: AppTheme.fontLabel
                font.weight: Font.DemiBold
                color: modelData.tone === "loss" ? AppTheme.loss
                     : modelData.tone === "gain" ? AppTheme.gain : Material.hintTextColor
            }
            Label {
                textFormat: Text.PlainText
                Layout.minimumWidth: 40
                horizontalAlignment: Text.AlignRight
                text: modelData.weight
                font.pixelSize: AppTheme.fontBody
            }
        }
    }
}
