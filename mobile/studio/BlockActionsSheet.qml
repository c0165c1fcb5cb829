import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// What can be done to the block StudioSheets holds; as tall as its entries need.
BottomSheet {
    id: sheet
    objectName: "blockActionsSheet"
    fitContent: true
    contentHeightWanted: column.columnHeight

    SheetColumn {
        id: column

        Label {
            textFormat: Text.PlainText
            objectName: "actionsTitle"
            Layout.fillWidth: true
            Layout.leftMargin: AppTheme.spacingXl
            Layout.rightMargin: AppTheme.spacingXl
            Layout.bottomMargin: AppTheme.spacingS
            text: StudioSheets.actionsTitle
            font.bold: true
            font.pixelSize: AppTheme.fontTitle
            wrapMode: Text.Wrap
        }

        Repeater {
            model: StudioSheets.actionEntries
            delegate: Loader {
                required property var modelData
                Layout.fillWidth: true
                sourceComponent: modelData.id === "divider" ? divider : entry

                Component {
                    id: divider
                    MenuSeparator { leftPadding: AppTheme.spacingL; rightPadding: AppTheme.spacingL }
                }
                Component {
                    id: entry
                    ChoiceRow {
                        objectName: "action_" + modelData.id
                        discColor: modelData.disc !== "" ? modelData.disc : "transparent"
                        gap: AppTheme.spacingM
                        title: modelData.text
                        titleColor: modelData.destructive ? AppTheme.error : sheet.Material.foreground
                        titleWeight: Font.Normal
                        subtitle: modelData.subtitle
                        onClicked: {
                            sheet.close()
                            StudioSheets.chooseAction(modelData.id)
                        }
                    }
                }
            }
        }

        Item { implicitHeight: 16 }
    }
}
