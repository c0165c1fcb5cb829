import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// A text field for a secret, drawn as dots until "Show" is pressed. `edited` reports what the
// user types; setting `text` from a store is not an edit.
TextField {
    id: field
    property string label
    property bool hidden: true
    signal edited(string text)

    // The label stays above the text, also once a key is filled in.
    placeholderText: "Not set"
    topPadding: 26
    echoMode: hidden ? TextInput.Password : TextInput.Normal
    passwordCharacter: "\u2022"
    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
    rightPadding: reveal.width
    onTextEdited: edited(text)

    Label {
        textFormat: Text.PlainText
        x: field.leftPadding
        y: 4
        text: field.label
        font.pixelSize: AppTheme.fontLabel
        color: field.activeFocus ? field.Material.accentColor : field.Material.hintTextColor
    }

    IconButton {
        id: reveal
        objectName: "revealButton"
        anchors { right: parent.right; bottom: parent.bottom; bottomMargin: 2 }
        icon.source: field.hidden ? "../common/icons/eye.svg" : "../common/icons/eye_off.svg"
        tip: field.hidden ? "Show" : "Hide"
        onClicked: field.hidden = !field.hidden
    }
}
