import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// The back-test results over or beside a page: in a bottom sheet over it, or from a width of
// 1000 in a side panel on its right. The page is either the frame's child, or lies under the
// frame and keeps `bottomRoom` free under its content and `sideRoom` free on its right:
//
//     MobileResultsSheet { anchors.fill: parent; MyPage { anchors.fill: parent } }
//     MobileResultsSheet { parent: studio.resultsLayer; anchors.fill: parent }
Item {
    id: frame
    objectName: "resultsSheet"

    // The page the results sit beside, when the frame holds it.
    default property alias content: page.data
    readonly property bool sidePanel: sheetState.sidePanel
    readonly property real bottomRoom: ResultsFrame.bottomRoom(width)
    readonly property real sideRoom: sidePanel ? divider.width + panel.width : 0

    ResultsSheetState {
        id: sheetState
        frameWidth: frame.width
        frameHeight: frame.height
        sheetSize: frame.sidePanel ? -1 : sheet.size
        onAnimateTo: (size, ms, curve) => {
            if (frame.sidePanel)
                return
            sizeAnimation.stop()
            sizeAnimation.to = size
            sizeAnimation.duration = ms
            sizeAnimation.easing.type = curve === ResultsSheetState.Bounce ? Easing.OutBounce
                                      : curve === ResultsSheetState.EaseOut ? Easing.OutQuad
                                      : Easing.OutCubic
            sizeAnimation.rising = curve === ResultsSheetState.EaseOut
            sizeAnimation.start()
        }
    }
    ResultsView { id: resultsView }

    Item {
        id: page
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: frame.sidePanel ? frame.width - divider.width - panel.width : frame.width
    }

    // ---- side panel ----
    Item {
        id: divider
        objectName: "results-divider"
        visible: frame.sidePanel
        width: frame.sidePanel ? 9 : 0
        anchors { top: parent.top; bottom: parent.bottom; left: page.right }
        Rectangle {
            width: 1
            anchors { top: parent.top; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
            color: AppTheme.outlineSoft
        }
        MouseArea {
            property real lastX: 0
            anchors.fill: parent
            cursorShape: Qt.SplitHCursor
            onPressed: mouse => lastX = mapToItem(frame, mouse.x, 0).x
            onPositionChanged: mouse => {
                const x = mapToItem(frame, mouse.x, 0).x
                sheetState.dragDivider(x - lastX)
                lastX = x
            }
        }
    }

    Rectangle {
        id: panel
        visible: frame.sidePanel
        width: frame.sidePanel ? sheetState.panelWidth : 0
        anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
        color: Material.backgroundColor
        Loader {
            anchors.fill: parent
            active: frame.sidePanel
            sourceComponent: ResultsColumn {
                objectName: "results-panel"
                view: resultsView
                badge: sheetState.badge
                loading: sheetState.loading
            }
        }
    }

    // ---- bottom sheet ----
    Rectangle {
        id: scrim
        objectName: "resultsScrim"
        anchors.fill: parent
        visible: !frame.sidePanel && sheetState.scrim > 0
        color: AppTheme.scrim
        opacity: sheetState.scrim
        // Taps above the sheet only: a tap on the sheet is the sheet's. The veil takes the
        // press, so the page under it gets nothing.
        MouseArea {
            width: parent.width
            height: sheet.y
            onClicked: sheetState.collapse()
            onWheel: wheel => wheel.accepted = true
        }
    }

    // Under the sheet: whatever its content leaves (the wheel, presses between its controls)
    // stops here instead of reaching the page beneath. Below its full size the wheel moves the
    // sheet, as a drag would.
    MouseArea {
        objectName: "resultsSheetBlocker"
        visible: !frame.sidePanel
        anchors.fill: sheet
        onWheel: wheel => {
            if (sheet.size < 0.93 && !sizeAnimation.running)
                sheetState.wheel(wheel.angleDelta.y)
        }
    }

    Rectangle {
        id: sheet
        objectName: "resultsBottomSheet"
        // The sheet's height as a fraction of the frame's.
        property real size: sheetState.collapsedSize
        visible: !frame.sidePanel
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: frame.sidePanel ? 0 : size * frame.height
        radius: AppTheme.radiusL
        color: Material.backgroundColor
        border.color: AppTheme.divider

        // A new frame starts collapsed; the collapsed size follows the frame's height.
        Connections {
            target: sheetState
            function onSizesChanged() {
                if (!sizeAnimation.running && !sheetDrag.active && sheet.size < sheetState.collapsedSize)
                    sheet.size = sheetState.collapsedSize
            }
        }

        NumberAnimation {
            id: sizeAnimation
            property bool rising: false
            target: sheet
            property: "size"
            onFinished: if (rising) sheetState.announceRisen()
        }

        Loader {
            anchors.fill: parent
            active: !frame.sidePanel
            sourceComponent: ResultsColumn {
                view: resultsView
                badge: sheetState.badge
                loading: sheetState.loading
                // Below the full size a drag moves the sheet rather than the column.
                scrollable: sheet.size > 0.93
                tappable: true
                onHeaderTapped: sheetState.step()
                onPulledPastTop: sheetState.pullDown()
            }
        }

        // The sheet follows a drag of its content with any pointer and settles at the collapsed
        // size, 55 % or 94 %.
        DragHandler {
            id: sheetDrag
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            acceptedDevices: PointerDevice.AllDevices
            property real startSize: 0
            onActiveChanged: {
                if (active) {
                    sizeAnimation.stop()
                    startSize = sheet.size
                    return
                }
                const stops = [sheetState.collapsedSize, 0.55, 0.94]
                let best = stops[0]
                for (const s of stops)
                    if (Math.abs(s - sheet.size) < Math.abs(best - sheet.size))
                        best = s
                sizeAnimation.to = best
                sizeAnimation.duration = 220
                sizeAnimation.easing.type = Easing.OutCubic
                sizeAnimation.rising = false
                sizeAnimation.start()
            }
            onTranslationChanged: {
                if (!active || frame.height <= 0)
                    return
                sheet.size = Math.max(sheetState.collapsedSize,
                                      Math.min(0.94, startSize - translation.y / frame.height))
            }
        }
    }
}
