import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The one floating snack bar of the window, fed by NavigationService's queue, which also
// times it out.
Popup {
    id: host
    objectName: "snackBar"

    property int bottomOffset: 16

    parent: Overlay.overlay
    x: (parent.width - width) / 2
    y: parent.height - height - bottomOffset
    width: Math.min(parent.width - 24, 560)
    padding: 0
    modal: false
    font.capitalization: Font.MixedCase
    focus: false
    closePolicy: Popup.NoAutoClose
    visible: NavigationService.snackBarShown

    background: Rectangle {
        radius: 4
        color: "#313033"
    }

    contentItem: RowLayout {
        spacing: 4
        Label {
            objectName: "snackBarText"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            text: NavigationService.snackBarText
            color: "#F4EFF4"
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "snackBarAction"
            visible: text !== ""
            flat: true
            text: NavigationService.snackBarAction
            Material.foreground: "#D0BCFF"
            onClicked: NavigationService.triggerSnackBarAction()
        }
        ToolButton {
            objectName: "snackBarClose"
            text: "✕"
            Material.foreground: "#F4EFF4"
            onClicked: NavigationService.dismissSnackBar()
        }
    }
}
