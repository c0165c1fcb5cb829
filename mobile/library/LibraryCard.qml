import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow
import "../common/card_fields.js" as CardFields

// One of the user's own strategies: name, description or last edit, cached figures and a small
// chart. Tapping it opens the strategy in the studio. A deletable card can be swiped from right
// to left over a delete background; the card is itself the swipe control, so that a mouse drag
// swipes it instead of being taken as a tap.
SwipeDelegate {
    id: card
    objectName: "libraryCard"
    property var row: ({})
    function field(name) { return CardFields.field(row, name) }
    property bool deletable: false
    signal deleteRequested()

    // Cards are not the rows of a list with a current row: Tab reaches each one, and Return or
    // Space opens it.
    focusPolicy: Qt.StrongFocus
    Accessible.name: field("title")
    Accessible.description: "Opens it in the studio"

    swipe.left: null
    swipe.right: deletable ? deleteBehind : null
    swipe.onCompleted: deleteRequested()

    Component {
        id: deleteBehind
        Rectangle {
            width: card.width
            height: card.height
            radius: AppTheme.radiusM
            color: AppTheme.errorContainer
            Icon {
                glyph: "delete"
                color: AppTheme.errorEmphasis
                anchors { right: parent.right; rightMargin: AppTheme.spacingWide; verticalCenter: parent.verticalCenter }
            }
        }
    }

    padding: AppTheme.spacingCard
    background: CardFrame {
        pressed: card.down
        highlighted: card.field("open")
    }
    onClicked: PageRoutes.openStrategy(card, card.field("path"))

    contentItem: CardHeading {
        title: card.field("title")
        subtitle: card.field("subtitle")
        open: card.field("open")
        values: card.field("values")
        gain: card.field("gain")
        ReturnLine {
            visible: card.field("hasFigures")
            annual: card.field("annual")
            sharpe: card.field("sharpe")
            gain: card.field("gain")
        }
    }
}
