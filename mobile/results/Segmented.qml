import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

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
                radius: AppTheme.radiusTag
                color: segment.on ? AppTheme.primarySelected
                                  : segment.hovered ? AppTheme.overlayHover : "transparent"
                border.color: segment.on ? Material.accentColor : AppTheme.outlineFirm
            }
            contentItem: Text {
                id: label
                textFormat: Text.PlainText
                text: segment.modelData
                font.pixelSize: AppTheme.fontBody
                font.weight: segment.on ? Font.DemiBold : Font.Normal
                color: segment.on ? Material.accentColor : Material.foreground
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
