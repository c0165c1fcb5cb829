import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The one floating snack bar of the window, fed by NavigationService's queue, which also
// times it out. It stays clear of an open bottom sheet, whose buttons sit at the window's
// bottom edge, and above its dim, so that its action can still be pressed.
Popup {
    id: host
    objectName: "snackBar"

    property int bottomOffset: 16
    // The top of the highest open bottom sheet, or the window's bottom without one.
    readonly property real sheetTop: {
        let top = parent ? parent.height : 0
        const items = parent ? parent.children : []
        for (let i = 0; i < items.length; ++i) {
            const item = items[i]
            if (!item.visible)
                continue
            for (let j = 0; j < item.children.length; ++j)
                if (item.children[j].objectName === "bottomSheetContent")
                    top = Math.min(top, item.y)
        }
        return top
    }

    parent: Overlay.overlay
    z: 1
    x: (parent.width - width) / 2
    y: Math.max(8, Math.min(parent.height - bottomOffset, sheetTop - 8) - height)
    width: Math.min(parent.width - 24, 560)
    padding: 0
    modal: false
    font.capitalization: Font.MixedCase
    focus: false
    closePolicy: Popup.NoAutoClose
    visible: NavigationService.snackBarShown

    background: Rectangle {
        radius: AppTheme.radiusXs
        color: AppTheme.inverseSurface
    }

    contentItem: RowLayout {
        spacing: AppTheme.spacingXs
        Label {
            textFormat: Text.PlainText
            objectName: "snackBarText"
            Layout.fillWidth: true
            Layout.leftMargin: AppTheme.spacingL
            Layout.topMargin: AppTheme.spacingCard
            Layout.bottomMargin: AppTheme.spacingCard
            text: NavigationService.snackBarText
            color: AppTheme.inverseOnSurface
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "snackBarAction"
            visible: text !== ""
            flat: true
            text: NavigationService.snackBarAction
            Material.foreground: AppTheme.inversePrimary
            onClicked: NavigationService.triggerSnackBarAction()
        }
        ToolButton {
            objectName: "snackBarClose"
            text: "✕"
            ToolTip.visible: hovered
            ToolTip.text: "Dismiss"
            Accessible.name: ToolTip.text
            Material.foreground: AppTheme.inverseOnSurface
            onClicked: NavigationService.dismissSnackBar()
        }
    }
}
