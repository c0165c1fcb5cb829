import QtQuick
import QtQuick.Controls
import Kestrow

// Shows the dialogs that code without a screen asks NavigationService for, and hands the
// answer back: a text prompt when the request has a field, else a confirmation.
Item {
    id: host

    Component { id: promptComponent; PromptMobile {} }
    Component { id: confirmComponent; ConfirmMobile {} }

    Connections {
        target: NavigationService
        function onDialogRequested(request, title, text, buttons, hasInput, input) {
            if (hasInput) {
                const prompt = promptComponent.createObject(host, { title: title, label: text, text: input })
                prompt.answered.connect(value => {
                    NavigationService.answerDialog(request, value === undefined ? "" : buttons[buttons.length - 1],
                                                   value === undefined ? "" : value)
                    prompt.destroy()
                })
                prompt.open()
                return
            }
            const confirm = confirmComponent.createObject(host, {
                title: title, message: text, action: buttons[buttons.length - 1],
                cancel: buttons.length > 1 ? buttons[0] : "Cancel"
            })
            confirm.answered.connect(button => {
                NavigationService.answerDialog(request, button)
                confirm.destroy()
            })
            confirm.open()
        }
    }
}
