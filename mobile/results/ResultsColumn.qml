import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// The results in one scrolling column: the header, then the body, with the progress line over
// its top edge while a back-test loads.
Item {
    id: column

    required property ResultsView view
    property bool badge: false
    property bool loading: false
    property bool scrollable: true
    // Set in the bottom-sheet form, where a tap on the header changes the sheet's size.
    property bool tappable: false
    signal headerTapped()
    // The column was pulled down past its top: the sheet steps down.
    signal pulledPastTop()

    Flickable {
        id: flick
        objectName: "resultsFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.y + body.height + 16
        clip: true
        interactive: column.scrollable
        boundsBehavior: column.tappable ? Flickable.DragOverBounds : Flickable.StopAtBounds
        onDraggingChanged: if (!dragging && verticalOvershoot < -48) column.pulledPastTop()
        ScrollBar.vertical: ScrollBar { policy: column.scrollable ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        ResultsHeader {
            id: header
            width: flick.width
            view: column.view
            badge: column.badge
            tappable: column.tappable
            onTapped: column.headerTapped()
        }
        ResultsBody {
            id: body
            y: header.height
            width: flick.width
            view: column.view
        }
    }

    ProgressBar {
        objectName: "resultsProgress"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        indeterminate: true
        height: 3
        background: Item {}
        opacity: column.loading ? 1 : 0
        visible: opacity > 0
        enabled: false
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
}
