import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// One of the user's own strategies: name, description or last edit, cached figures and a small
// chart. Tapping it opens the strategy in the studio. A deletable card can be swiped from right
// to left over a delete background; the card is itself the swipe control, so that a mouse drag
// swipes it instead of being taken as a tap.
SwipeDelegate {
    id: card
    objectName: "libraryCard"
    property var row: ({})
    property bool deletable: false
    signal deleteRequested()

    swipe.left: null
    swipe.right: deletable ? deleteBehind : null
    swipe.onCompleted: deleteRequested()

    Component {
        id: deleteBehind
        Rectangle {
            width: card.width
            height: card.height
            radius: 12
            color: "#F9DEDC"
            Icon {
                glyph: "delete"
                color: "#8C1D18"
                anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
            }
        }
    }

    padding: 14
    background: Rectangle {
        radius: 12
        color: card.down ? Qt.tint(card.Material.backgroundColor, Qt.rgba(0, 0, 0, 0.04))
                         : card.Material.backgroundColor
        border.width: card.row.open ? 2 : 1
        border.color: card.row.open ? card.Material.primary : "#D9D9DE"
    }
    onClicked: PageRoutes.openStrategy(card, card.row.path)

    contentItem: RowLayout {
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: card.row.title
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                text: card.row.subtitle
                color: card.row.open ? card.Material.primary : card.Material.hintTextColor
                elide: Text.ElideRight
            }
            Label {
                visible: card.row.hasFigures
                textFormat: Text.StyledText
                text: "<font color='" + (card.row.gain ? "#047857" : "#B91C1C") + "'>" + card.row.annual
                      + "</font> a year&nbsp;&nbsp;&nbsp;Sharpe " + card.row.sharpe
            }
        }
        Sparkline {
            visible: card.row.values.length >= 2
            Layout.preferredWidth: 88
            Layout.preferredHeight: 40
            values: card.row.values
            color: card.row.gain ? "#047857" : "#B91C1C"
            strokeWidth: 2
        }
    }
}
