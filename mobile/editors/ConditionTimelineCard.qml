import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// When the branch's condition held over the latest back-test: the true days as bands on a
// strip, their share, and the last day.
Rectangle {
    id: card
    required property var timeline
    readonly property color stripColour: AppTheme.condition

    implicitHeight: column.implicitHeight + 24
    radius: AppTheme.radiusM
    color: AppTheme.surfaceDim
    border.color: AppTheme.borderSoft

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: AppTheme.spacingM }
        spacing: AppTheme.spacingS

        Label {
            textFormat: Text.PlainText
            objectName: "timelineNoRun"
            visible: !card.timeline.available
            Layout.fillWidth: true
            text: card.timeline.shareText
            wrapMode: Text.Wrap
            opacity: 0.7
        }

        Rectangle {
            objectName: "timelineStrip"
            visible: card.timeline.available
            Layout.fillWidth: true
            height: 18
            radius: AppTheme.radiusXs
            clip: true
            color: Qt.alpha(card.stripColour, 0.10)
            Repeater {
                model: card.timeline.bands
                delegate: Rectangle {
                    required property var modelData
                    x: modelData.from * parent.width
                    width: (modelData.to - modelData.from) * parent.width
                    height: parent.height
                    color: Qt.alpha(card.stripColour, 0.75)
                }
            }
        }

        RowLayout {
            visible: card.timeline.available
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                objectName: "timelineShare"
                Layout.fillWidth: true
                text: card.timeline.available ? card.timeline.shareText : ""
            }
            Label {
                textFormat: Text.PlainText
                objectName: "timelineLastDay"
                text: card.timeline.lastDayText
                color: card.timeline.lastDay ? card.stripColour : card.Material.hintTextColor
            }
        }

        RowLayout {
            visible: card.timeline.available && card.timeline.firstDate.length > 0
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: card.timeline.firstDate
                font.pixelSize: AppTheme.fontLabel
                opacity: 0.7
            }
            Label {
                textFormat: Text.PlainText
                text: card.timeline.lastDate
                font.pixelSize: AppTheme.fontLabel
                opacity: 0.7
            }
        }
    }
}
