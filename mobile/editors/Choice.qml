import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// A segmented choice: one outlined row of options, the one matching `current` filled.
Rectangle {
    id: choice
    // {value, text}
    required property var options
    required property var current
    property string name
    signal chosen(var value)

    implicitWidth: row.implicitWidth + 2
    implicitHeight: 40
    radius: height / 2
    color: "transparent"
    border.color: Material.hintTextColor
    clip: true

    Row {
        id: row
        anchors.centerIn: parent
        height: parent.height - 2
        Repeater {
            model: choice.options
            delegate: AbstractButton {
                id: option
                required property int index
                required property var modelData
                readonly property bool selected: modelData.value === choice.current
                objectName: "choice_" + choice.name + "_" + modelData.value
                height: row.height
                implicitWidth: Math.max(56, label.implicitWidth + 32)
                focusPolicy: Qt.StrongFocus
                Accessible.name: modelData.text
                Accessible.checked: selected
                readonly property bool first: index === 0
                readonly property bool last: index === choice.options.length - 1
                background: Item {
                    readonly property color fill: option.selected
                        ? Qt.alpha(choice.Material.accent, 0.18)
                        : option.hovered ? AppTheme.overlayHover : "transparent"
                    // The end segments follow the outline's round ends: a half disc at each end
                    // and a plain band between, none of them overlapping.
                    readonly property real cap: height / 2
                    Rectangle {
                        x: option.first ? parent.cap : 0
                        width: parent.width - (option.first ? parent.cap : 0) - (option.last ? parent.cap : 0)
                        height: parent.height
                        color: parent.fill
                    }
                    Item {
                        visible: option.first
                        width: parent.cap
                        height: parent.height
                        clip: true
                        Rectangle { width: 2 * parent.width; height: parent.height; radius: parent.width; color: parent.parent.fill }
                    }
                    Item {
                        visible: option.last
                        x: parent.width - parent.cap
                        width: parent.cap
                        height: parent.height
                        clip: true
                        Rectangle { x: -parent.width; width: 2 * parent.width; height: parent.height; radius: parent.width; color: parent.parent.fill }
                    }
                    Rectangle {
                        visible: !option.first
                        width: 1
                        height: parent.height
                        color: choice.border.color
                    }
                }
                contentItem: Label {
                    id: label
                    textFormat: Text.PlainText
                    text: option.modelData.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.weight: option.selected ? Font.DemiBold : Font.Normal
                }
                onClicked: choice.chosen(modelData.value)
            }
        }
    }
}
