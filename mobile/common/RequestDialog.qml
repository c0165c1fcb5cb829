import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The dialog NavigationService asks for: a title, a text, an optional text field and buttons
// in the order given, the last one the main one. Every way of closing it answers exactly once.
Dialog {
    id: dialog
    objectName: "requestDialog"

    property int request: -1
    property string text
    property var buttons: []
    property bool hasInput: false
    property alias inputText: field.text
    property bool answered: false

    function ask(id, title, text, buttons, hasInput, input) {
        answerOpen("", "")
        request = id
        dialog.title = title
        dialog.text = text
        dialog.buttons = buttons
        dialog.hasInput = hasInput
        field.text = input
        answered = false
        open()
        if (hasInput) field.forceActiveFocus()
    }
    function answerOpen(button, typed) {
        if (answered || request < 0) return
        answered = true
        NavigationService.answerDialog(request, button, typed)
    }
    function press(button) {
        answerOpen(button, field.text)
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 400)
    modal: true
    font.capitalization: Font.MixedCase
    onClosed: answerOpen("", "")

    ColumnLayout {
        width: parent.width
        spacing: 16
        Label {
            Layout.fillWidth: true
            visible: dialog.text.length > 0
            text: dialog.text
            wrapMode: Text.Wrap
        }
        TextField {
            id: field
            objectName: "requestDialogField"
            Layout.fillWidth: true
            visible: dialog.hasInput
            selectByMouse: true
            onAccepted: if (dialog.buttons.length > 0) dialog.press(dialog.buttons[dialog.buttons.length - 1])
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        Repeater {
            model: dialog.buttons
            delegate: Button {
                required property string modelData
                required property int index
                objectName: "requestDialogButton_" + modelData
                text: modelData
                flat: true
                highlighted: index === dialog.buttons.length - 1
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: dialog.press(modelData)
            }
        }
    }
}
