import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// One dialog asked for through NavigationService: a title, a message (or, with a text field,
// the field's label) and its buttons, the last being the main one. Whatever closes it answers
// the request exactly once; closing without a button answers with no button.
Dialog {
    id: dialog
    objectName: "requestDialog"

    property int request: 0
    property string message
    property var buttons: []
    property bool hasInput: false
    property string input
    property bool destructive: false
    property bool answered: false

    function answer(button) {
        if (answered)
            return
        answered = true
        NavigationService.answerDialog(request, button, hasInput ? field.text : "")
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 400)
    modal: true
    focus: true
    font.capitalization: Font.MixedCase
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: if (hasInput) field.forceActiveFocus()
    onClosed: {
        answer("")
        destroy()
    }

    Connections {
        target: NavigationService
        function onPopToFirstRequested() { dialog.close() }
    }

    ColumnLayout {
        width: parent.width
        spacing: 12
        Label {
            objectName: "dialogMessage"
            Layout.fillWidth: true
            visible: !dialog.hasInput && text.length > 0
            text: dialog.message
            wrapMode: Text.Wrap
        }
        TextField {
            id: field
            objectName: "dialogField"
            Layout.fillWidth: true
            visible: dialog.hasInput
            placeholderText: dialog.message
            text: dialog.input
            onAccepted: dialog.answer(dialog.buttons[dialog.buttons.length - 1])
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        Repeater {
            model: dialog.buttons
            Button {
                required property string modelData
                required property int index
                readonly property bool main: index === dialog.buttons.length - 1
                objectName: "dialogButton_" + modelData
                text: modelData
                flat: !(main && dialog.hasInput)
                highlighted: main && dialog.hasInput
                Material.foreground: main && dialog.destructive ? "#B3261E" : dialog.Material.foreground
                // The box would map roles to its own answers; every button answers directly.
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: dialog.answer(modelData)
            }
        }
    }
}
