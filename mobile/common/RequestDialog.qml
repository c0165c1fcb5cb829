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
    // A destructive question draws its main button in the error colour.
    property bool destructive: false
    property alias inputText: field.text
    // What the closing dialog answers; empty when it was closed without a button.
    property string pressed
    property string typed

    function ask(id, title, text, buttons, hasInput, input, destructive) {
        // A request that comes while one is shown or closing replaces it.
        if (request >= 0) answer(request, pressed, typed)
        request = id
        pressed = ""
        typed = ""
        dialog.title = title
        dialog.text = text
        dialog.buttons = buttons
        dialog.hasInput = hasInput
        dialog.destructive = destructive === true
        field.text = input
        open()
        if (hasInput) field.forceActiveFocus()
    }
    function answer(id, button, text) {
        request = -1
        NavigationService.answerDialog(id, button, text)
    }
    function press(button) {
        pressed = button
        typed = field.text
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 400)
    modal: true
    // Takes the keys while open: Escape closes it as Cancel, Return presses the focused button.
    focus: true
    font.capitalization: Font.MixedCase
    // Answered only once the dialog is gone, so that a question asked from the answer opens
    // afresh instead of being closed with this one.
    onClosed: if (request >= 0) answer(request, pressed, typed)
    // The style's title label guesses rich text; a title holding a strategy's name must show
    // as written.
    Component.onCompleted: if (header) header.textFormat = Text.PlainText

    ColumnLayout {
        width: parent.width
        spacing: AppTheme.spacingL
        Label {
            textFormat: Text.PlainText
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
                // A prompt's answering button is filled; a question's are text buttons.
                flat: !(highlighted && dialog.hasInput)
                highlighted: index === dialog.buttons.length - 1
                Material.accent: highlighted && dialog.destructive ? AppTheme.error : dialog.Material.accent
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: dialog.press(modelData)
                // The main button is the default: Return presses it unless a field takes it.
                Connections {
                    target: dialog
                    function onOpened() {
                        if (highlighted && !dialog.hasInput) forceActiveFocus()
                    }
                }
            }
        }
    }
}
