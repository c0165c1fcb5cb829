import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// "3 hidden" on a folded block; it springs into view.
Rectangle {
    id: badge
    property int count: 0

    implicitWidth: label.implicitWidth + 14
    implicitHeight: 22
    radius: height / 2
    color: Qt.alpha(Material.foreground, 0.08)
    Label {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: badge.count + " hidden"
        font.pixelSize: AppTheme.fontLabel
        color: badge.Material.secondaryTextColor
    }
    scale: 0
    Component.onCompleted: grow.start()
    NumberAnimation on scale { id: grow; running: false; from: 0; to: 1; duration: 450; easing.type: Easing.OutElastic; easing.amplitude: 1; easing.period: 0.5 }
}
