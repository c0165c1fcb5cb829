import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// One destination of the rail or the bottom bar: the icon (filled when selected) in its
// indicator, the label always shown below it, and an optional busy badge.
AbstractButton {
    id: destination

    property string label
    property string iconName
    property bool selected: false
    property bool badge: false

    implicitHeight: 64
    hoverEnabled: true
    // Drawn by the label below the icon; the text names the button.
    text: label

    // The indicator and the label as one group in the middle of the destination, so that the
    // 80-pixel bottom bar and the rail place them alike.
    contentItem: Item {
        implicitWidth: group.implicitWidth
        implicitHeight: group.implicitHeight

        Column {
            id: group
            anchors.centerIn: parent
            spacing: AppTheme.spacingXs

            Rectangle {
                id: indicator
                objectName: "indicator"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 32
                radius: AppTheme.radiusL
                color: destination.selected ? AppTheme.primaryActive
                     : destination.hovered ? AppTheme.overlayHover : "transparent"

                Image {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    sourceSize: Qt.size(48, 48)
                    source: "icons/" + destination.iconName
                            + (destination.selected ? "_filled.svg" : "_outlined.svg")
                }

                Rectangle {
                    objectName: "badge"
                    visible: destination.badge
                    anchors { right: parent.right; rightMargin: AppTheme.spacingSnug; top: parent.top; topMargin: -2 }
                    width: Math.max(16, badgeLabel.implicitWidth + 6)
                    height: 16
                    radius: AppTheme.radiusS
                    color: AppTheme.error
                    Label {
                        id: badgeLabel
                        anchors.centerIn: parent
                        text: "…"
                        color: AppTheme.onPrimary
                        font.pixelSize: AppTheme.fontMicro
                    }
                }
            }

            Label {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: destination.label
                font.pixelSize: AppTheme.fontLabel
                font.weight: destination.selected ? Font.DemiBold : Font.Medium
            }
        }
    }
}
