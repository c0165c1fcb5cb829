import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// Drag reordering over the block list: the press on a row's handle (taken by BlockDragArea, so
// the drag outlives the row's delegate), the lifted row, the line where it will land, and the
// scroll at the list's edges.
Item {
    id: layer

    required property ListView view
    required property BlockListModel blocks
    // Presses above this line (the title bar and the pin strip) are not the list's.
    property real coveredTop: 0
    readonly property bool pressed: area.pressed
    readonly property bool dragging: area.dragging
    readonly property int dragFrom: area.dragging ? area.row : -1
    property int dropBefore: -1

    signal handleClicked(int row)

    function cancel() { area.cancel() }

    BlockDragArea {
        id: area
        objectName: "blockDragArea"
        anchors.fill: parent
        anchors.topMargin: layer.coveredTop
        list: layer.view
        onDragStarted: row => {
            const item = layer.view.itemAtIndex(row)
            proxyLabel.text = item ? item.title : ""
            layer.placeDrop()
        }
        onPointerMoved: if (dragging) layer.placeDrop()
        onDragEnded: (row, drop) => {
            const to = layer.dropBefore
            layer.dropBefore = -1
            if (drop && to >= 0) layer.blocks.reorder(row, to)
        }
        onHandleClicked: row => layer.handleClicked(row)
    }

    // The pointer in the list's coordinates.
    function pointerInList() { return area.pointerY + layer.coveredTop }

    function placeDrop() {
        const y = layer.view.contentY + layer.pointerInList()
        const index = layer.view.indexAt(layer.view.width / 2, y)
        const hit = index >= 0 ? layer.view.itemAtIndex(index) : null
        const first = layer.view.itemAtIndex(0)
        layer.dropBefore = ListGestures.dropIndex(y, hit ? index : -1, hit ? hit.y : 0, hit ? hit.height : 0,
                                            first ? first.y : -1, layer.view.count)
    }
    function dropLineY() {
        if (layer.dropBefore < 0) return 0
        const item = layer.view.itemAtIndex(Math.min(layer.dropBefore, layer.view.count - 1))
        if (!item) return -10
        return (layer.dropBefore < layer.view.count ? item.y : item.y + item.height) - layer.view.contentY
    }

    Rectangle {
        id: dropLine
        objectName: "dropLine"
        visible: layer.dragging && layer.dropBefore >= 0
        width: layer.view.width - 32
        x: 16
        height: 3
        radius: 1.5
        color: layer.Material.primary
        y: layer.dropLineY() - 1
        // The drop glow.
        Rectangle {
            anchors.centerIn: parent
            width: parent.width + 8
            height: 12
            radius: AppTheme.radiusTag
            color: Qt.alpha(layer.Material.primary, 0.18)
        }
    }
    Rectangle {
        id: proxy
        objectName: "dragProxy"
        visible: layer.dragging
        x: 24
        y: layer.pointerInList() - height / 2
        width: layer.view.width - 48
        height: 56
        radius: AppTheme.radiusM
        color: AppTheme.surface
        border.color: layer.Material.primary
        opacity: 0.95
        Label {
            id: proxyLabel
            textFormat: Text.PlainText
            anchors { left: parent.left; leftMargin: AppTheme.spacingL; right: parent.right; rightMargin: AppTheme.spacingL; verticalCenter: parent.verticalCenter }
            elide: Text.ElideRight
            font.pixelSize: AppTheme.fontSubtitle
            font.weight: Font.Medium
        }
    }
    Timer {
        readonly property real step: ListGestures.edgeScrollStep(layer.pointerInList(), layer.view.height)
        interval: 16
        repeat: true
        running: layer.dragging && step !== 0
        onTriggered: {
            const top = layer.view.originY
            const bottom = Math.max(top, layer.view.originY + layer.view.contentHeight - layer.view.height)
            layer.view.contentY = Math.max(top, Math.min(bottom, layer.view.contentY + step))
            layer.placeDrop()
        }
    }
}
