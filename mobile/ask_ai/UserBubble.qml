import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// One request the user sent: right-aligned, tinted with the primary-container colour.
Item {
    id: bubble
    property string text

    implicitHeight: box.height
    Rectangle {
        id: box
        anchors.right: parent.right
        width: Math.min(label.implicitWidth, bubble.width * 0.8 - 28) + 28
        height: label.implicitHeight + 20
        radius: AppTheme.radiusL
        color: Qt.tint(bubble.Material.backgroundColor, AppTheme.primarySelected)
        Label {
            id: label
            textFormat: Text.PlainText
            objectName: "bubbleText"
            x: 14
            y: 10
            width: parent.width - 28
            text: bubble.text
            wrapMode: Text.Wrap
        }
    }
}
