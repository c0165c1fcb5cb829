import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The kinds of block that can go inside the parent StudioSheets holds, with the block clipboard.
BottomSheet {
    id: sheet
    objectName: "addBlockSheet"
    startFraction: 0.75
    minFraction: 0.25
    maxFraction: 0.95

    SheetColumn {
        id: column
        objectName: "addBlockList"

        Label {
            Layout.leftMargin: AppTheme.spacingXl
            Layout.rightMargin: AppTheme.spacingXl
            text: "Add a block"
            font.pixelSize: AppTheme.fontHeadlineSmall
            font.weight: Font.Medium
        }
        Label {
            textFormat: Text.PlainText
            objectName: "addBlockLine"
            Layout.fillWidth: true
            Layout.leftMargin: AppTheme.spacingXl
            Layout.rightMargin: AppTheme.spacingXl
            Layout.topMargin: AppTheme.spacingXs
            text: StudioSheets.addBlockLine
            color: sheet.Material.secondaryTextColor
            wrapMode: Text.Wrap
        }

        Repeater {
            model: StudioSheets.addBlockEntries
            delegate: ColumnLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: 0

                Label {
                    textFormat: Text.PlainText
                    visible: modelData.heading !== ""
                    Layout.leftMargin: AppTheme.spacingXl
                    Layout.topMargin: AppTheme.spacingL
                    Layout.bottomMargin: AppTheme.spacingXs
                    text: modelData.heading
                    font.pixelSize: AppTheme.fontLabel
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.8
                    color: sheet.Material.secondaryTextColor
                }

                ChoiceRow {
                    objectName: "addEntry_" + modelData.id
                    Layout.fillWidth: true
                    enabled: modelData.enabled
                    glyph: modelData.glyph
                    accent: modelData.accent
                    title: modelData.title
                    subtitle: modelData.subtitle
                    onClicked: {
                        sheet.close()
                        StudioSheets.chooseAddEntry(modelData.id)
                    }
                }
            }
        }

        Item { implicitHeight: 24 }
    }
}
