import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// What was held on the day under the cursor, with buttons and a slider that move the cursor.
ResultCard {
    id: card
    objectName: "holdingsCard"

    required property ResultsView view

    HoldingsModel { id: holdings }

    RowLayout {
        width: card.innerWidth
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: "Holdings"; font.pixelSize: AppTheme.fontTitleSmall; font.weight: Font.DemiBold }
            Label {
                textFormat: Text.PlainText
                objectName: "holdingsDay"
                text: holdings.dayLine
                font.pixelSize: AppTheme.fontLabel
                color: Material.hintTextColor
            }
        }
        ToolButton {
            objectName: "rewind"
            icon.source: "icons/first_page.svg"
            display: AbstractButton.IconOnly
            Accessible.name: "Rewind to start"
            ToolTip.visible: hovered; ToolTip.delay: 500; ToolTip.text: "Rewind to start"
            onClicked: holdings.rewind()
        }
        ToolButton {
            objectName: "replay"
            icon.source: holdings.playing ? "icons/pause.svg" : "icons/play.svg"
            display: AbstractButton.IconOnly
            readonly property string tip: holdings.playing ? "Pause replay" : "Replay over time"
            Accessible.name: tip
            ToolTip.visible: hovered; ToolTip.delay: 500; ToolTip.text: tip
            background: Rectangle { implicitWidth: 36; implicitHeight: 36; radius: AppTheme.radiusPill; color: AppTheme.primarySelected }
            onClicked: holdings.replay()
        }
        ToolButton {
            objectName: "forward"
            icon.source: "icons/last_page.svg"
            display: AbstractButton.IconOnly
            Accessible.name: "Forward to the last day"
            ToolTip.visible: hovered; ToolTip.delay: 500; ToolTip.text: "Forward to the last day"
            onClicked: holdings.forward()
        }
    }

    Slider {
        objectName: "daySlider"
        visible: holdings.dayCount >= 2
        width: card.innerWidth
        from: 0
        to: Math.max(1, holdings.dayCount - 1)
        stepSize: 1
        value: holdings.day
        onMoved: holdings.moveTo(value)
    }

    Label {
        visible: holdings.count === 0
        text: "All cash on this day"
        color: Material.hintTextColor
    }

    Repeater {
        model: holdings
        onItemAdded: (index, item) => spare.rowHeight = Math.max(spare.rowHeight, item.implicitHeight)
        RowLayout {
            required property string ticker
            required property string name
            required property color colour
            required property real share
            required property string percent
            required property string value
            width: card.innerWidth
            spacing: AppTheme.spacingSnug
            ColourDot {
                dot: colour
                TapHandler { onTapped: card.view.pickColour(ticker) }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
            Column {
                Layout.preferredWidth: 120
                Label { textFormat: Text.PlainText; text: ticker; font.pixelSize: AppTheme.fontBody; font.weight: Font.DemiBold }
                Label {
                    textFormat: Text.PlainText
                    width: 120
                    text: name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: AppTheme.fontCaption
                    color: Material.hintTextColor
                }
            }
            Rectangle {
                Layout.fillWidth: true
                height: 6
                radius: height / 2
                color: AppTheme.track
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, share))
                    height: parent.height
                    radius: height / 2
                    color: colour
                    Behavior on width { NumberAnimation { duration: 90 } }
                }
            }
            Column {
                Layout.minimumWidth: 84
                Label { textFormat: Text.PlainText; anchors.right: parent.right; text: percent; font.pixelSize: AppTheme.fontBody; font.weight: Font.DemiBold }
                Label { textFormat: Text.PlainText; anchors.right: parent.right; text: value; font.pixelSize: AppTheme.fontCaption; color: Material.hintTextColor }
            }
        }
    }

    // Room for the rows of the day with the most holdings, so that the card keeps its height
    // while the day moves and its buttons stay under the pointer.
    Item {
        id: spare
        objectName: "holdingsSpare"
        property real rowHeight: 0
        width: 1
        height: Math.max(0, holdings.mostRows - Math.max(holdings.count, 1)) * (rowHeight + card.contentSpacing)
    }
}
