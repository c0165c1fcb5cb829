import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A row of buttons of which exactly the one matching `current` is shown chosen.
Row {
    id: choice
    // {value, text}
    required property var options
    required property var current
    property string name
    signal chosen(var value)

    spacing: 0
    Repeater {
        model: choice.options
        delegate: Button {
            required property var modelData
            objectName: "choice_" + choice.name + "_" + modelData.value
            text: modelData.text
            checkable: true
            checked: modelData.value === choice.current
            highlighted: checked
            flat: !checked
            onClicked: {
                checked = Qt.binding(() => modelData.value === choice.current)
                choice.chosen(modelData.value)
            }
        }
    }
}
