import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A compact single-choice row of segments without check marks; `selected` is -1 when none is.
Row {
    id: segmented

    property var options: []
    property int selected: -1
    signal chosen(int index)

    spacing: -1
    Repeater {
        model: segmented.options
        AbstractButton {
            id: segment
            objectName: "segment_" + modelData
            required property int index
            required property string modelData
            readonly property bool on: index === segmented.selected
            implicitWidth: Math.max(44, label.implicitWidth + 22)
            implicitHeight: 32
            focusPolicy: Qt.StrongFocus
            Accessible.name: modelData
            onClicked: if (!on) segmented.chosen(index)
            background: Rectangle {
                radius: 6
                color: segment.on ? Qt.rgba(0.31, 0.27, 0.9, 0.14)
                                  : segment.hovered ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
                border.color: segment.on ? Material.accentColor : Qt.rgba(0, 0, 0, 0.18)
            }
            contentItem: Text {
                id: label
                text: segment.modelData
                font.pixelSize: 13
                font.weight: segment.on ? Font.DemiBold : Font.Normal
                color: segment.on ? Material.accentColor : Material.foreground
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
