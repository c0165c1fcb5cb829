import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// The block-by-block difference of a proposal: kept, added (green, "+") and removed (red, "−",
// struck through) lines, indented by depth.
Column {
    id: diff
    property alias model: rows.model

    Repeater {
        id: rows
        delegate: Rectangle {
            objectName: "diffRow"
            required property int depth
            required property string text
            required property int kind
            width: diff.width
            height: line.implicitHeight + 8
            color: kind > 0 ? AppTheme.diffAdded : kind < 0 ? AppTheme.diffRemoved : "transparent"
            Label {
                id: marker
                textFormat: Text.PlainText
                x: 8 + 16 * depth
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                text: kind > 0 ? "+" : kind < 0 ? "−" : ""
                color: kind > 0 ? AppTheme.gain : AppTheme.loss
                font.bold: true
            }
            Label {
                id: line
                textFormat: Text.PlainText
                anchors { left: marker.right; right: parent.right; rightMargin: AppTheme.spacingS; verticalCenter: parent.verticalCenter }
                text: parent.text
                wrapMode: Text.Wrap
                font.strikeout: kind < 0
                color: kind < 0 ? AppTheme.diffRemovedText : diff.Material.foreground
            }
        }
    }
}
