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
    // A row's field, or an empty one: a card whose row has gone away (the list rebuilt under a
    // search) still evaluates its bindings once more before it is destroyed.
    function field(name) {
        if (row && row[name] !== undefined) return row[name]
        return name === "values" ? [] : name === "open" || name === "hasFigures" ? false
             : name === "gain" ? true : ""
    }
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
            color: AppTheme.errorContainer
            Icon {
                glyph: "delete"
                color: AppTheme.errorEmphasis
                anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
            }
        }
    }

    padding: 14
    background: Rectangle {
        radius: 12
        color: card.down ? Qt.tint(card.Material.backgroundColor, AppTheme.overlayPressed)
                         : card.Material.backgroundColor
        border.width: card.field("open") ? 2 : 1
        border.color: card.field("open") ? card.Material.primary : AppTheme.cardOutline
    }
    onClicked: PageRoutes.openStrategy(card, card.field("path"))

    contentItem: RowLayout {
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: card.field("title")
                font.pixelSize: AppTheme.fontTitleSmall
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                text: card.field("subtitle")
                color: card.field("open") ? card.Material.primary : card.Material.hintTextColor
                elide: Text.ElideRight
            }
            Label {
                visible: card.field("hasFigures")
                textFormat: Text.StyledText
                text: "<font color='" + (card.field("gain") ? AppTheme.gain : AppTheme.loss) + "'>" + card.field("annual")
                      + "</font> a year&nbsp;&nbsp;&nbsp;Sharpe " + card.field("sharpe")
            }
        }
        Sparkline {
            visible: card.field("values").length >= 2
            Layout.preferredWidth: 88
            Layout.preferredHeight: 40
            values: card.field("values")
            color: card.field("gain") ? AppTheme.gain : AppTheme.loss
            strokeWidth: 2
        }
    }
}
