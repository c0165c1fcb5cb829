import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A yes/no alert: "Cancel" and the action, drawn in the error colour. Closing it without a
// button is no.
Dialog {
    id: confirm
    objectName: "confirmMobile"

    property alias message: body.text
    property string action: "Delete"
    property string cancel: "Cancel"
    signal answered(string button)

    property bool done: false
    function finish(button) {
        if (done) return
        done = true
        answered(button)
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 400)
    modal: true
    font.capitalization: Font.MixedCase
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: finish("")

    contentItem: Label {
        id: body
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "confirmCancel"
            Layout.bottomMargin: 8
            text: confirm.cancel
            flat: true
            onClicked: confirm.finish(confirm.cancel)
        }
        Button {
            objectName: "confirmAction"
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            text: confirm.action
            flat: true
            Material.foreground: "#B3261E"
            onClicked: confirm.finish(confirm.action)
        }
    }
}
