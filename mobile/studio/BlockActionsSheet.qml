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
    contentHeightWanted: column.implicitHeight

    readonly property color errorColor: AppTheme.error

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: column
            width: flick.width
            spacing: 0

            Label {
                objectName: "actionsTitle"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.bottomMargin: 8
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
                        MenuSeparator { leftPadding: 16; rightPadding: 16 }
                    }
                    Component {
                        id: entry
                        ItemDelegate {
                            objectName: "action_" + modelData.id
                            leftPadding: 24
                            rightPadding: 24
                            onClicked: {
                                sheet.close()
                                StudioSheets.chooseAction(modelData.id)
                            }
                            contentItem: RowLayout {
                                spacing: 12
                                Rectangle {
                                    visible: modelData.disc !== ""
                                    implicitWidth: 16
                                    implicitHeight: 16
                                    radius: 8
                                    color: modelData.disc !== "" ? modelData.disc : "transparent"
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        Layout.fillWidth: true
                                        text: modelData.text
                                        color: modelData.destructive ? sheet.errorColor : sheet.Material.foreground
                                        elide: Text.ElideRight
                                    }
                                    Label {
                                        visible: modelData.subtitle !== ""
                                        Layout.fillWidth: true
                                        text: modelData.subtitle
                                        font.pixelSize: AppTheme.fontBody
                                        color: sheet.Material.secondaryTextColor
                                        wrapMode: Text.Wrap
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Item { implicitHeight: 16 }
        }
    }
}
