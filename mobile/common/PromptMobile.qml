import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A one-field text prompt: "OK" (or Enter) hands back the text as typed, "Cancel" or closing
// hands back nothing.
Dialog {
    id: prompt
    objectName: "promptMobile"

    property alias label: field.placeholderText
    property alias text: field.text
    // (text) or (undefined) once it closes.
    signal answered(var text)

    property bool done: false
    function finish(value) {
        if (done) return
        done = true
        answered(value)
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 400)
    modal: true
    font.capitalization: Font.MixedCase
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: field.forceActiveFocus()
    onClosed: finish(undefined)

    TextField {
        id: field
        objectName: "promptField"
        width: prompt.availableWidth
        selectByMouse: true
        onAccepted: prompt.finish(text)
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "promptCancel"
            text: "Cancel"
            flat: true
            onClicked: prompt.finish(undefined)
        }
        Button {
            objectName: "promptOk"
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            text: "OK"
            highlighted: true
            onClicked: prompt.finish(field.text)
        }
    }
}
