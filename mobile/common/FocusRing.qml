import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material

// Shows where keyboard focus is: a ring around the window's focused control while that focus
// came from the keyboard (Tab, Backtab, a shortcut), never after a click. One per window, in
// the overlay, so that it also rings the controls of dialogs and popups. This item stays where
// it is declared: made before its window (as the root screen is), the ring finds the overlay
// only through it.
Item {
    id: host

    Rectangle {
        id: ring
        objectName: "focusRing"

        // Controls tell keyboard focus apart with visualFocus; other items have none and get no ring.
        readonly property Item target: host.Window.activeFocusItem
        readonly property bool shown: target !== null && target.visualFocus === true
        readonly property int gap: 2

        parent: host.Overlay.overlay
        z: 1000000
        visible: shown && width > 0
        color: "transparent"
        radius: AppTheme.radiusS
        border.width: 2
        border.color: Material.accentColor

        function place() {
            if (!shown || !parent) {
                width = 0
                return
            }
            // Kept inside the window, so that a control at its edge keeps the whole ring.
            const box = target.mapToItem(parent, 0, 0, target.width, target.height)
            const left = Math.max(0, box.x - gap)
            const top = Math.max(0, box.y - gap)
            x = left
            y = top
            width = Math.min(parent.width, box.x + box.width + gap) - left
            height = Math.min(parent.height, box.y + box.height + gap) - top
        }

        onShownChanged: place()
        onTargetChanged: place()

        // A list or page around the focused control may scroll it, which moves none of its
        // own properties: while shown, the ring follows it frame by frame.
        FrameAnimation {
            running: ring.shown
            onTriggered: ring.place()
        }

        // The focused control or anything holding it may move or change size.
        Connections {
            target: ring.target
            ignoreUnknownSignals: true
            function onXChanged() { ring.place() }
            function onYChanged() { ring.place() }
            function onWidthChanged() { ring.place() }
            function onHeightChanged() { ring.place() }
        }
        Connections {
            target: ring.parent
            function onWidthChanged() { ring.place() }
            function onHeightChanged() { ring.place() }
        }
    }
}
