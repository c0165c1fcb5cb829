import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// Settings, pushed over the shell: the keys (saved as they are typed), flow inspection, asset
// colours, error reports, clearing downloaded prices, and about.
Page {
    id: page
    objectName: "settingsPage"

    MobileSettingsModel {
        id: settings
        onStoredKeysRead: {
            keyId.text = alpacaKeyId
            secret.text = alpacaSecret
            aiKey.text = openAiKey
        }
    }

    // The light bar of every page.
    header: ToolBar {
        visible: settings.ready
        Material.background: page.Material.backgroundColor
        Material.foreground: page.Material.foreground
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "settingsBack"
                icon.source: "../common/icons/back.svg"
                Accessible.name: "Back"
                onClicked: page.StackView.view.pop()
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
            }
            Label {
                Layout.fillWidth: true
                text: "Settings"
                font.pixelSize: AppTheme.fontTitleLarge
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !settings.ready
        running: visible
    }

    component Section: Label {
        textFormat: Text.PlainText
        Layout.topMargin: AppTheme.spacingWide
        Layout.leftMargin: AppTheme.spacingL
        font.pixelSize: AppTheme.fontBody
        font.weight: Font.DemiBold
        color: page.Material.primary
    }

    component Tile: ItemDelegate {
        id: tile
        property string iconName
        property string subtitle
        property bool external: false
        Layout.fillWidth: true
        // Rows of a page, not of a list with a current row: Tab reaches each one.
        focusPolicy: Qt.StrongFocus
        contentItem: RowLayout {
            spacing: AppTheme.spacingL
            Icon {
                visible: tile.iconName.length > 0
                glyph: tile.iconName
                color: page.Material.foreground
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: tile.text; wrapMode: Text.Wrap }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: tile.subtitle
                    wrapMode: Text.Wrap
                    font.pixelSize: AppTheme.fontBody
                    color: page.Material.hintTextColor
                }
            }
            Icon { visible: tile.external; glyph: "open_in_new"; color: page.Material.hintTextColor }
        }
    }

    Flickable {
        anchors.fill: parent
        visible: settings.ready
        contentHeight: column.implicitHeight + 24
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(parent.width, 720)
            x: (parent.width - width) / 2
            spacing: AppTheme.spacingXs

            Section { text: "Market data \u00B7 Alpaca" }
            SecretField {
                id: keyId
                objectName: "alpacaKeyField"
                label: "API key"
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spacingL
                Layout.rightMargin: AppTheme.spacingL
                onEdited: (text) => settings.editAlpacaKeyId(text)
            }
            SecretField {
                id: secret
                objectName: "alpacaSecretField"
                label: "API secret"
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spacingL
                Layout.rightMargin: AppTheme.spacingL
                onEdited: (text) => settings.editAlpacaSecret(text)
            }
            Tile {
                objectName: "marketDataTile"
                text: settings.marketDataTitle
                subtitle: settings.marketDataSubtitle
                external: true
                onClicked: settings.openMarketDataSite()
            }

            Section { text: "AI \u00B7 OpenAI" }
            SecretField {
                id: aiKey
                objectName: "openAiKeyField"
                label: "API key"
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spacingL
                Layout.rightMargin: AppTheme.spacingL
                onEdited: (text) => settings.editOpenAiKey(text)
            }
            Tile {
                objectName: "aiTile"
                text: settings.aiTitle
                subtitle: settings.aiSubtitle
                external: true
                onClicked: settings.openAiKeysPage()
            }

            Section { text: "Studio" }
            SwitchDelegate {
                objectName: "flowInspectionSwitch"
                Layout.fillWidth: true
                focusPolicy: Qt.StrongFocus
                checked: settings.flowInspection
                text: "Flow inspection"
                contentItem: ColumnLayout {
                    spacing: 2
                    Label { text: "Flow inspection"; Layout.fillWidth: true }
                    Label {
                        Layout.fillWidth: true
                        Layout.rightMargin: 56
                        text: "Dim the If/Else branches that were not active on the chosen day"
                        wrapMode: Text.Wrap
                        font.pixelSize: AppTheme.fontBody
                        color: page.Material.hintTextColor
                    }
                }
                onToggled: settings.setFlowInspection(checked)
            }
            Tile {
                objectName: "resetColorsTile"
                iconName: "palette"
                text: "Reset asset colors"
                onClicked: settings.resetColors()
            }

            Section { text: "Help" }
            Tile {
                objectName: "errorReportsTile"
                iconName: "error_report"
                text: "Error reports"
                subtitle: settings.reportsSubtitle
                onClicked: settings.openErrorReports()
            }

            Section { text: "Storage" }
            Tile {
                objectName: "clearPricesTile"
                iconName: "cleaning"
                text: "Clear downloaded price data"
                subtitle: "Prices download again on the next backtest"
                onClicked: settings.clearPriceData()
            }

            Section { text: "About" }
            Tile {
                objectName: "aboutTile"
                iconName: "info"
                text: "About Kestrow"
                onClicked: about.open()
            }
            Tile {
                visible: settings.websiteHost.length > 0
                iconName: "globe"
                text: settings.websiteHost
                onClicked: settings.openWebsite()
            }
            Tile {
                visible: settings.hasCommunity
                iconName: "forum"
                text: "Discord"
                onClicked: settings.openCommunity()
            }

            Label {
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spacingXl
                horizontalAlignment: Text.AlignHCenter
                text: "Settings are saved as you type"
                font.pixelSize: AppTheme.fontBody
                color: page.Material.hintTextColor
            }
        }
    }

    Dialog {
        id: about
        objectName: "aboutDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        modal: true
        focus: true
        font.capitalization: Font.MixedCase
        standardButtons: Dialog.Close
        ColumnLayout {
            width: parent.width
            spacing: AppTheme.spacingM
            RowLayout {
                spacing: AppTheme.spacingL
                Image {
                    source: "qrc:/bundle/assets/icon.PNG"
                    sourceSize: Qt.size(96, 96)
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                }
                ColumnLayout {
                    spacing: 2
                    Label { text: "Kestrow"; font.pixelSize: AppTheme.fontHeadlineSmall }
                    Label { text: "0.01"; color: page.Material.hintTextColor }
                    Label { text: "\u00A9 The Kestrow developers"; font.pixelSize: AppTheme.fontLabel; color: page.Material.hintTextColor }
                }
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Thank you for using Kestrow! Please report any bugs to the Discord channel."
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Kestrow is free. If you like it, please consider donating to the project."
            }
        }
    }
}
