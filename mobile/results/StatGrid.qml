import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The four headline figures, in as many columns as fit at no more than 240 pixels each.
GridLayout {
    id: grid
    objectName: "statGrid"

    required property ResultsView view

    columns: Math.max(1, Math.ceil(width / (240 + 10)))
    columnSpacing: AppTheme.spacingSnug
    rowSpacing: AppTheme.spacingSnug

    Repeater {
        model: grid.view.statTiles
        Rectangle {
            id: statTile
            objectName: "stat_" + modelData.label
            required property var modelData
            property bool tipShown: false
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            implicitHeight: 64
            radius: AppTheme.radiusTile
            color: AppTheme.overlayFill
            border.color: AppTheme.divider

            ToolTip.visible: tipShown || hover.hovered
            ToolTip.timeout: tipShown ? 4000 : -1
            ToolTip.text: modelData.explanation
            HoverHandler { id: hover }
            TapHandler { onTapped: statTile.tipShown = !statTile.tipShown }
            // By keyboard: Tab reaches the tile, Return or Space shows its explanation.
            activeFocusOnTab: true
            readonly property bool visualFocus: activeFocus
            Accessible.role: Accessible.Button
            Accessible.name: modelData.label + " " + modelData.value
            Accessible.description: modelData.explanation
            Keys.onReturnPressed: tipShown = !tipShown
            Keys.onEnterPressed: tipShown = !tipShown
            Keys.onSpacePressed: tipShown = !tipShown
            onActiveFocusChanged: if (!activeFocus) tipShown = false
            Timer { interval: 4000; running: statTile.tipShown; onTriggered: statTile.tipShown = false }

            Row {
                x: 10; y: 8
                spacing: AppTheme.spacingXs
                Label {
                    textFormat: Text.PlainText
                    text: statTile.modelData.label
                    font.pixelSize: AppTheme.fontLabel
                    color: Material.hintTextColor
                }
                Image {
                    source: "icons/info.svg"
                    width: 13; height: 13
                    sourceSize: Qt.size(26, 26)
                    opacity: 0.6
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Label {
                textFormat: Text.PlainText
                objectName: "statValue"
                x: 10
                y: 28
                width: statTile.width - 20
                height: 28
                text: statTile.modelData.value
                font.pixelSize: AppTheme.fontTitleLarge
                font.weight: Font.DemiBold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: AppTheme.fontMicro
                color: statTile.modelData.tone === "gain" ? AppTheme.gain
                     : statTile.modelData.tone === "loss" ? AppTheme.loss : Material.foreground
            }
        }
    }
}
