import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// A whole shelf as a tall sheet of sample cards with a sort menu; it starts at 90 % of the
// window's height and can be dragged between half and full height, closing at the bottom.
Popup {
    id: sheet
    objectName: "shelfSheet"
    property alias shelf: cards.shelf
    property real fraction: 0.9

    parent: Overlay.overlay
    modal: true
    // Takes the keys while open: Escape closes it.
    focus: true
    width: parent.width
    height: parent.height * fraction
    y: parent.height - height
    padding: 0
    font.capitalization: Font.MixedCase
    onClosed: destroy()

    Connections {
        target: NavigationService
        function onPopToFirstRequested() { sheet.close() }
    }

    MobileShelfSheetModel { id: cards }

    background: Rectangle { radius: AppTheme.radiusSheet; color: sheet.Material.backgroundColor }

    contentItem: ColumnLayout {
        spacing: 0
        Item {
            objectName: "sheetGrip"
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            Rectangle { anchors.centerIn: parent; width: 36; height: 4; radius: AppTheme.radiusSwatch; color: AppTheme.dragHandle }
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real start: sheet.fraction
                onActiveChanged: {
                    if (active) {
                        start = sheet.fraction
                    } else if (sheet.fraction <= 0.5) {
                        sheet.close()
                    }
                }
                onTranslationChanged: if (active) sheet.fraction = Math.max(0.5, Math.min(1, start - translation.y / sheet.parent.height))
            }
        }
        ListView {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: cards
            spacing: AppTheme.spacingSnug
            header: ColumnLayout {
                width: list.width
                spacing: AppTheme.spacingTight
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: AppTheme.spacingWide
                    Layout.rightMargin: AppTheme.spacingWide
                    spacing: AppTheme.spacingM
                    Icon { glyph: cards.icon; color: sheet.Material.foreground; width: 32; height: 32 }
                    Label { textFormat: Text.PlainText; text: cards.shelf; font.pixelSize: AppTheme.fontTitleLarge; font.weight: Font.DemiBold; Layout.fillWidth: true; elide: Text.ElideRight }
                }
                // The count and the sort order on a row of their own: the longest order reads
                // whole in a narrow window.
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: AppTheme.spacingWide
                    Layout.rightMargin: AppTheme.spacingM
                    spacing: AppTheme.spacingM
                    Label { textFormat: Text.PlainText; objectName: "sheetCount"; Layout.fillWidth: true; text: cards.countText; color: sheet.Material.hintTextColor }
                    Button {
                        objectName: "sortButton"
                        flat: true
                        icon.source: "../common/icons/sort.svg"
                        text: cards.sortLabel
                        Accessible.name: "Sort: " + cards.sortLabel
                        ToolTip.visible: hovered
                        ToolTip.text: "Sort"
                        onClicked: sortMenu.open()
                        Menu {
                            id: sortMenu
                            objectName: "sortMenu"
                            font.capitalization: Font.MixedCase
                            Repeater {
                                model: cards.sortLabels
                                MenuItem {
                                    required property string modelData
                                    required property int index
                                    objectName: "sort_" + modelData
                                    text: modelData
                                    checkable: true
                                    checked: cards.sort === index
                                    onTriggered: cards.sort = index
                                }
                            }
                        }
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Layout.leftMargin: AppTheme.spacingWide
                    Layout.rightMargin: AppTheme.spacingWide
                    Layout.bottomMargin: AppTheme.spacingS
                    text: cards.subtitle
                    wrapMode: Text.Wrap
                    color: sheet.Material.secondaryTextColor
                }
            }
            delegate: Item {
                required property var model
                width: list.width
                height: card.height
                SampleCard { id: card; x: 16; width: parent.width - 32; row: parent.model }
            }
            footer: Item { width: 1; height: 24 }
        }
    }
}
