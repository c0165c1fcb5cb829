import QtQuick
import QtQuick.Controls
import QtTest
import Kestrow

// The studio's sheets in a real scene: adding an asset through the add-block sheet and the
// ticker search, and a block's actions and wrapping leading on to each other.
TestCase {
    id: tc
    name: "StudioSheets"
    when: windowShown
    width: 500
    height: 800
    visible: true

    Component {
        id: hostComponent
        Item {
            anchors.fill: parent
            property alias rows: rows
            property alias list: list
            StudioSheetHost {}
            ListView {
                id: list
                anchors.fill: parent
                model: BlockListModel { id: rows }
                delegate: Label {
                    required property int index
                    required property string title
                    objectName: "row_" + index
                    text: title
                }
            }
        }
    }

    SignalSpy {
        id: pickers
        target: NavigationService
        signalName: "pickerRequested"
    }

    function init() {
        failOnWarning(/.?/)
        pickers.clear()
        NavigationService.attachRoot(tc)
    }


    function openedSheet(name) {
        const sheet = findChild(tc, name)
        verify(sheet)
        tryCompare(sheet, "opened", true)
        return sheet
    }

    function test_adds_an_asset_through_the_sheet() {
        const host = createTemporaryObject(hostComponent, tc)
        const before = host.rows.rowCount()
        StudioSheets.addToTopLevel()
        const sheet = openedSheet("addBlockSheet")
        const entry = findChild(sheet.contentItem, "addEntry_asset")
        verify(entry)
        mouseClick(entry)
        tryCompare(sheet, "visible", false)
        compare(pickers.count, 1)
        compare(pickers.signalArguments[0][1], "editors/TickerSearchPage.qml")
        compare(pickers.signalArguments[0][2].title, "Add an asset")
        NavigationService.answerPicker(pickers.signalArguments[0][0], "SPY")
        compare(host.rows.rowCount(), before + 1)
        tryVerify(() => findChild(host.list, "row_" + before) !== null)
        compare(findChild(host.list, "row_" + before).text, "SPY")
    }

    function test_a_dimmed_entry_does_nothing() {
        const host = createTemporaryObject(hostComponent, tc)
        StudioSheets.addToTopLevel()
        const sheet = openedSheet("addBlockSheet")
        const paste = findChild(sheet.contentItem, "addEntry_paste")
        verify(paste)
        verify(!paste.enabled)
        mouseClick(paste)
        verify(sheet.opened)
        sheet.close()
        tryCompare(sheet, "visible", false)
    }

    function test_the_sheet_follows_its_grip_and_closes_past_its_minimum() {
        const host = createTemporaryObject(hostComponent, tc)
        StudioSheets.addToTopLevel()
        const sheet = openedSheet("addBlockSheet")
        tryVerify(() => sheet.height === tc.height * 0.75)
        const listY = host.list.contentY
        const grip = findChild(sheet.contentItem, "sheetGrip")
        const start = grip.mapToItem(tc, grip.width / 2, grip.height / 2)
        mousePress(tc, start.x, start.y)
        // Down by 200 pixels in one quick move, the grip is still under the pointer.
        mouseMove(tc, start.x, start.y + 200)
        const moved = grip.mapToItem(tc, grip.width / 2, grip.height / 2)
        verify(Math.abs(moved.y - (start.y + 200)) <= 2, "the grip is at " + moved.y)
        verify(sheet.opened)
        // Further down, past a quarter of the window, it closes.
        for (let step = 1; step <= 20; ++step)
            mouseMove(tc, start.x, start.y + 200 + 20 * step)
        mouseRelease(tc, start.x, start.y + 600)
        tryCompare(sheet, "visible", false)
        compare(host.list.contentY, listY)
    }
}
