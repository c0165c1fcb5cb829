import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// The strategy file menu of the studio's title bar.
IconButton {
    id: button
    objectName: "strategyFileMenu"

    required property StudioPage studio
    signal explainRequested()

    icon.source: "icons/more.svg"
    tip: "Strategy file"
    // Not over the open menu's first entry.
    ToolTip.visible: hovered && !menu.visible
    ToolTip.delay: 600
    onClicked: menu.opened ? menu.close() : menu.open()

    Menu {
        id: menu
        objectName: "strategyFileMenuList"
        y: button.height
        font.capitalization: Font.MixedCase
        width: 340

        MenuItem {
            objectName: "menuSave"
            text: "Save"
            icon.source: "icons/save.svg"
            onTriggered: button.studio.save()
        }
        MenuItem {
            objectName: "menuNewStrategy"
            text: "New strategy…"
            icon.source: "icons/new_note.svg"
            onTriggered: button.studio.newStrategy()
        }
        MenuItem {
            objectName: "menuExplain"
            text: "Explain this strategy"
            icon.source: "icons/lightbulb.svg"
            onTriggered: button.explainRequested()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "show-all-blocks"
            text: "Show all blocks"
            icon.source: StudioState.showAllBlocks ? "icons/box_checked.svg" : "icons/box_empty.svg"
            onTriggered: button.studio.toggleShowAllBlocks()
        }
        MenuItem {
            objectName: "tidy-up"
            text: button.studio.tidyMenuText
            visible: button.studio.tidyCount >= 1
            height: visible ? implicitHeight : 0
            icon.source: "icons/cleaning.svg"
            onTriggered: button.studio.tidyUp()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "menuDiscard"
            text: "Discard changes"
            icon.source: "icons/restore.svg"
            enabled: Undo.somethingChanged
            onTriggered: button.studio.discardChanges()
        }
        MenuItem {
            id: deleteItem
            objectName: "menuDelete"
            text: "Delete strategy…"
            icon.source: "icons/bin.svg"
            icon.color: AppTheme.error
            Material.foreground: AppTheme.error
            onTriggered: button.studio.deleteStrategy()
        }
    }
}
