import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// A small info button that explains a figure or a setting in a dialog.
IconButton {
    id: info

    property string title
    property string explanation

    implicitWidth: 32
    implicitHeight: 32
    icon.source: "icons/info.svg"
    icon.width: 18
    icon.height: 18
    icon.color: Material.hintTextColor
    tip: "About " + title
    ToolTip.delay: 500
    onClicked: dialog.open()

    // Made when asked for: a results body holds several of these buttons.
    Loader {
        id: dialog
        active: false
        sourceComponent: Dialog {
            parent: Overlay.overlay
            anchors.centerIn: parent
            width: Math.min(440, parent.width - 32)
            modal: true
            // Popups do not take the root's font: labels as written.
            font.capitalization: Font.MixedCase
            title: info.title
            contentItem: Label {
                textFormat: Text.PlainText
                text: info.explanation
                wrapMode: Text.Wrap
            }
            footer: DialogButtonBox {
                Button {
                    text: "Got it"
                    flat: true
                    DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                }
            }
            Component.onCompleted: open()
            onClosed: dialog.active = false
        }
        function open() { active = true }
    }
}
