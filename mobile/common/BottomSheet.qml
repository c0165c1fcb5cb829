import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material

// A modal sheet rising from the bottom of the window. Dragged by its grip it takes any height
// between minFraction and maxFraction of the window, and closes when dragged down to the
// minimum; let go, it rests at the nearest of its snap fractions, when it has any. With
// fitContent it is as tall as its content needs (up to the maximum) and is not dragged. Its
// content scrolls on its own.
Popup {
    id: sheet

    property real startFraction: 0.75
    property real minFraction: 0.25
    property real maxFraction: 0.95
    property var snaps: []
    property bool fitContent: false
    // The height the content asks for, when fitContent is set.
    property real contentHeightWanted: 0
    property real fraction: startFraction
    default property alias content: body.data

    parent: Overlay.overlay
    modal: true
    focus: true
    // Popups do not inherit the root's font: labels read as written.
    font.capitalization: Font.MixedCase
    padding: 0
    width: Math.min(parent ? parent.width : 0, 720)
    x: ((parent ? parent.width : 0) - width) / 2
    height: {
        const room = parent ? parent.height : 0
        if (fitContent)
            return Math.min(grip.height + contentHeightWanted, room * maxFraction)
        return room * fraction
    }
    y: (parent ? parent.height : 0) - height

    onAboutToShow: {
        fraction = startFraction
        // Opened from the keyboard, the keyboard goes back where it was once the sheet closes.
        const from = parent ? parent.Window.activeFocusItem : null
        focusBefore = from !== null && from.visualFocus === true ? from : null
    }
    property Item focusBefore: null
    onClosed: {
        if (focusBefore && focusBefore.visible) focusBefore.forceActiveFocus(Qt.TabFocusReason)
        focusBefore = null
    }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }

    background: Rectangle {
        color: sheet.Material.dialogColor
        radius: AppTheme.radiusL
        // Square bottom corners: the sheet stands on the window's bottom edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Item {
        // The snack bar host finds open sheets by this name.
        objectName: "bottomSheetContent"

        Item {
            id: grip
            objectName: "sheetGrip"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 24

            Rectangle {
                anchors.centerIn: parent
                width: 32
                height: 4
                radius: AppTheme.radiusSwatch
                color: sheet.Material.hintTextColor
            }

            // The sheet's top follows the pointer from where it was pressed, in window
            // coordinates: the grip moves with the sheet, and the move that starts the drag
            // counts too.
            DragHandler {
                id: drag
                enabled: !sheet.fitContent
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real startHeight: 0
                onGrabChanged: (transition, point) => {
                    if (transition === PointerDevice.GrabPassive || transition === PointerDevice.GrabExclusive)
                        if (!active) startHeight = sheet.height
                }
                onActiveChanged: {
                    if (active) {
                        drag.follow()
                        return
                    }
                    if (!sheet.opened || sheet.snaps.length === 0)
                        return
                    let nearest = sheet.snaps[0]
                    for (const snap of sheet.snaps)
                        if (Math.abs(snap - sheet.fraction) < Math.abs(nearest - sheet.fraction))
                            nearest = snap
                    sheet.fraction = nearest
                }
                onCentroidChanged: if (active) drag.follow()
                function follow() {
                    if (!sheet.parent || !sheet.opened)
                        return
                    const moved = drag.centroid.scenePosition.y - drag.centroid.scenePressPosition.y
                    const wanted = (drag.startHeight - moved) / sheet.parent.height
                    if (wanted <= sheet.minFraction) {
                        sheet.close()
                        return
                    }
                    sheet.fraction = Math.min(wanted, sheet.maxFraction)
                }
            }
        }

        Item {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: grip.bottom
            anchors.bottom: parent.bottom
            clip: true
        }
    }
}
