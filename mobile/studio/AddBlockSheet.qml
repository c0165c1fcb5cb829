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

    Flickable {
        id: flick
        objectName: "addBlockList"
        anchors.fill: parent
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: column
            width: flick.width
            spacing: 0

            Label {
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                text: "Add a block"
                font.pixelSize: AppTheme.fontHeadlineSmall
                font.weight: Font.Medium
            }
            Label {
                objectName: "addBlockLine"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.topMargin: 4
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
                        visible: modelData.heading !== ""
                        Layout.leftMargin: 24
                        Layout.topMargin: 16
                        Layout.bottomMargin: 4
                        text: modelData.heading
                        font.pixelSize: AppTheme.fontLabel
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.8
                        color: sheet.Material.secondaryTextColor
                    }

                    ItemDelegate {
                        objectName: "addEntry_" + modelData.id
                        Layout.fillWidth: true
                        enabled: modelData.enabled
                        leftPadding: 24
                        rightPadding: 24
                        onClicked: {
                            sheet.close()
                            StudioSheets.chooseAddEntry(modelData.id)
                        }
                        contentItem: RowLayout {
                            spacing: 16
                            opacity: modelData.enabled ? 1 : 0.45
                            BlockBadge {
                                glyph: modelData.glyph
                                accent: modelData.accent
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    text: modelData.title
                                    font.weight: Font.Medium
                                    elide: Text.ElideRight
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: modelData.subtitle
                                    color: sheet.Material.secondaryTextColor
                                    font.pixelSize: AppTheme.fontBody
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }

            Item { implicitHeight: 24 }
        }
    }
}
