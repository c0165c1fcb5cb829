import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The pinned blocks around the top row, drawn over the top of the list; tapping one scrolls the
// list back to its block, by estimate first and then by one short correction.
Rectangle {
    id: strip
    objectName: "pinStrip"

    required property ListView view
    required property BlockListModel blocks
    required property real pinnedExtent

    height: blocks.pins.length > 0 ? pinColumn.implicitHeight + 8 : 0
    Behavior on height { NumberAnimation { duration: 150 } }
    clip: true
    color: AppTheme.surfaceDim
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.border; visible: parent.height > 0 }
    // The strip is opaque to the pointer too: nothing under it takes its taps or the wheel.
    MouseArea { anchors.fill: parent; onWheel: wheel => wheel.accepted = true }
    Column {
        id: pinColumn
        y: 4
        width: parent.width
        Repeater {
            model: strip.blocks.pins
            ItemDelegate {
                required property var modelData
                required property int index
                objectName: "pin" + index
                x: 16 + 6 * index
                width: pinColumn.width - x - 16
                height: 30
                padding: AppTheme.spacingXs
                contentItem: RowLayout {
                    spacing: AppTheme.spacingS
                    Label { textFormat: Text.PlainText; text: "L" + modelData.depth; font.pixelSize: AppTheme.fontCaption; color: AppTheme.textMuted }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: modelData.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: AppTheme.fontBody
                    }
                    Image { width: 14; height: 14; sourceSize: Qt.size(28, 28); source: "icons/arrow_up.svg" }
                }
                onClicked: strip.scrollToRow(strip.blocks.indexOfPin(index), 0)
            }
        }
    }

    NumberAnimation { id: scroller; target: strip.view; property: "contentY"; easing.type: Easing.OutCubic }
    property int scrollRow: -1
    property int scrollAttempt: 0
    // A tap's scroll, its estimate or its correction, is under way.
    readonly property bool scrolling: scroller.running || scrollRow >= 0
    Connections {
        target: scroller
        function onFinished() { strip.finishScroll() }
    }

    function firstBuiltRow() {
        for (let i = Math.max(0, strip.view.indexAt(20, strip.view.contentY + 1)); i < strip.view.count; ++i)
            if (strip.view.itemAtIndex(i)) return i
        return -1
    }
    function maxOffset() { return strip.view.originY + strip.view.contentHeight - strip.view.height }
    function scrollToRow(row, attempt) {
        if (row < 0) return
        const j = strip.firstBuiltRow()
        if (j < 0) return
        strip.scrollRow = row
        strip.scrollAttempt = attempt
        scroller.stop()
        scroller.duration = 300
        scroller.easing.type = Easing.OutCubic
        scroller.to = ListGestures.rowScrollTarget(strip.view.itemAtIndex(j).y, strip.blocks.estimatedDistance(j, row),
                                                  strip.pinnedExtent, strip.view.originY, strip.maxOffset())
        scroller.start()
    }
    function finishScroll() {
        const row = strip.scrollRow
        if (row < 0) return
        strip.scrollRow = -1
        const item = strip.view.itemAtIndex(row)
        if (!item) {
            if (strip.scrollAttempt < 3) strip.scrollToRow(row, strip.scrollAttempt + 1)
            return
        }
        const to = ListGestures.rowScrollTarget(item.y, 0, strip.pinnedExtent, strip.view.originY, strip.maxOffset())
        if (Math.abs(to - strip.view.contentY) <= 2) return
        scroller.duration = 150
        scroller.easing.type = Easing.OutQuad
        scroller.to = to
        scroller.start()
    }
}
