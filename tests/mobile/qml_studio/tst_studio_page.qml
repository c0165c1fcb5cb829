import QtQuick
import QtQuick.Controls
import QtTest
import Kestrow

// The studio page in a real scene, on the sample the start-up opens: its blocks, folding, a
// drag that reorders, Undo, and the question before a new strategy replaces unsaved edits.
TestCase {
    id: tc
    name: "StudioPage"
    when: windowShown
    width: 900
    height: 1000
    visible: true

    Component {
        id: sceneComponent
        Item {
            anchors.fill: parent
            property alias page: page
            MobileStudioPage { id: page; anchors.fill: parent }
            // The root screen's dialog, as the application shows it.
            RequestDialog { id: requestDialog }
            Connections {
                target: NavigationService
                function onDialogRequested(request, title, text, buttons, hasInput, input) {
                    requestDialog.ask(request, title, text, buttons, hasInput, input)
                }
            }
        }
    }

    function init() {
        failOnWarning(/.?/)
    }

    function makePage() {
        const scene = createTemporaryObject(sceneComponent, tc)
        verify(scene)
        NavigationService.attachRoot(scene) // dialogs are shown only with a root screen
        tryVerify(() => scene.page.studio.loaded && scene.page.blocks.count > 0, 15000)
        waitForRendering(scene)
        return scene.page
    }

    function rowTitles(page) {
        const out = []
        for (let i = 0; i < page.blocks.count; ++i) {
            const row = findChild(page, "blockRow" + i)
            out.push(row ? row.title : "?")
        }
        return out
    }

    function dialog(page, name) {
        return findChild(page.parent, name)
    }

    function test_1_shows_the_samples_blocks() {
        const page = makePage()
        compare(findChild(page, "studioTitle").text, "Big Tech Momentum")
        compare(rowTitles(page), ["Top 3 by 60-day cumulative return", "AAPL", "MSFT", "NVDA",
                                  "AMZN", "GOOGL", "META", "TSLA"])
        compare(findChild(page, "blockRow1").subtitle, "Apple Inc. Common Stock")
        verify(findChild(page, "saved").visible)
    }

    function test_2_folding_hides_the_children() {
        const page = makePage()
        const filter = findChild(page, "blockRow0")
        mouseClick(findChild(filter, "fold"))
        compare(filter.collapsed, true)
        tryCompare(page.blocks, "count", 1, 2000)
        compare(findChild(page, "blockRow0").hiddenCount, 7)
        mouseClick(findChild(findChild(page, "blockRow0"), "fold"))
        tryCompare(page.blocks, "count", 8, 2000)
    }

    function test_3_a_mouse_drag_reorders_and_undo_reverts_it() {
        const page = makePage()
        const handle = findChild(findChild(page, "blockRow1"), "dragHandle")
        const below = findChild(page, "blockRow2")
        const start = handle.mapToItem(page, handle.width / 2, handle.height / 2)
        const target = below.mapToItem(page, 0, below.height * 0.75)
        mousePress(page, start.x, start.y)
        for (let step = 1; step <= 10; ++step)
            mouseMove(page, start.x, start.y + (target.y - start.y) * step / 10)
        verify(findChild(page, "dropLine").visible)
        mouseRelease(page, start.x, target.y)
        tryVerify(() => findChild(page, "blockRow1").title === "MSFT")
        compare(findChild(page, "blockRow2").title, "AAPL")
        verify(findChild(page, "save").visible)

        const undo = findChild(page, "undoButton")
        verify(undo.enabled)
        mouseClick(undo)
        tryVerify(() => findChild(page, "blockRow1").title === "AAPL")
        compare(findChild(page, "blockRow2").title, "MSFT")
    }

    function test_4_new_strategy_asks_about_unsaved_changes() {
        const page = makePage()
        page.blocks.reorder(1, 3) // an edit: the strategy now has unsaved changes
        verify(Undo.somethingChanged)
        mouseClick(findChild(page, "strategyFileMenu"))
        const item = findChild(page, "menuNewStrategy")
        tryVerify(() => item.visible && item.width > 0 && item.parent.parent.parent.opacity === 1)
        waitForRendering(item)
        mouseClick(item)
        const request = findChild(page.parent, "requestDialog")
        tryCompare(request, "opened", true)
        compare(request.title, "New strategy")
        keyClick("N")
        keyClick("o")
        mouseClick(findChild(request.footer, "requestDialogButton_OK"))
        tryVerify(() => request.opened && request.title === "Discard unsaved changes?")
        compare(request.text, "“Big Tech Momentum” has changes that are not saved.")
        verify(findChild(request.footer, "requestDialogButton_Discard"))
        keyClick(Qt.Key_Escape)
        tryCompare(request, "visible", false)
        compare(findChild(page, "studioTitle").text, "Big Tech Momentum")
        verify(Undo.somethingChanged)
    }

    // Opens one of the fixture strategies (wide: 45 assets in one block; deep: 9 levels; long:
    // 200 blocks), discarding edits earlier tests left.
    function openFixture(page, name) {
        const asks = Undo.somethingChanged
        openedSpy.target = page.studio
        openedSpy.clear()
        PageRoutes.openStrategy(page, "my_strat_files/" + name + ".json")
        if (asks) {
            const request = findChild(page.parent, "requestDialog")
            tryCompare(request, "opened", true)
            mouseClick(findChild(request.footer, "requestDialogButton_Discard"))
            tryCompare(request, "visible", false)
        }
        tryVerify(() => openedSpy.count > 0 && page.studio.title.toLowerCase() === name && page.blocks.count > 1, 15000)
        waitForRendering(page)
        return findChild(page, "blockList")
    }

    function test_5_a_drag_held_at_the_edge_still_ends() {
        const page = makePage()
        const list = openFixture(page, "wide")
        const handle = findChild(findChild(page, "blockRow1"), "dragHandle")
        const start = handle.mapToItem(page, handle.width / 2, handle.height / 2)
        mousePress(page, start.x, start.y)
        const bottom = list.mapToItem(page, 0, list.height - 4).y
        for (let step = 1; step <= 10; ++step)
            mouseMove(page, start.x, start.y + (bottom - start.y) * step / 10)
        verify(findChild(page, "dragProxy").visible)
        // Held at the bottom edge the list scrolls by itself, past the dragged row's delegate.
        // Each wait is for the scroll to go on, not for it to be over in a set time: the edge
        // timer ticks less often on a busy machine.
        let seen = list.contentY
        while (!list.atYEnd) {
            tryVerify(() => list.atYEnd || list.contentY > seen + 1, 5000, "the list scrolls on by itself")
            seen = list.contentY
        }
        verify(!findChild(page, "blockRow1"))
        const middle = list.mapToItem(page, 0, list.height / 2).y
        for (let step = 1; step <= 10; ++step)
            mouseMove(page, start.x, bottom + (middle - bottom) * step / 10)
        mouseRelease(page, start.x, middle)
        tryVerify(() => !findChild(page, "dragProxy").visible && !findChild(page, "dropLine").visible)
        // The wheel scrolls the list again.
        const before = list.contentY
        mouseWheel(list, list.width / 2, list.height / 2, 0, 240)
        tryVerify(() => list.contentY < before - 5)
    }

    Component {
        id: sheetSceneComponent
        Item {
            width: 500
            height: 800
            property alias page: page
            property alias results: results
            MobileStudioPage {
                id: page
                anchors.fill: parent
                bottomRoom: results.bottomRoom
                MobileResultsSheet {
                    id: results
                    parent: page.resultsLayer
                    anchors.fill: parent
                }
            }
            RequestDialog { id: sheetRequestDialog }
            Connections {
                target: NavigationService
                function onDialogRequested(request, title, text, buttons, hasInput, input) {
                    sheetRequestDialog.ask(request, title, text, buttons, hasInput, input)
                }
            }
        }
    }

    SignalSpy { id: editorSpy; signalName: "nodeEditorRequested" }
    SignalSpy { id: openedSpy; signalName: "opened" }
    SignalSpy { id: actionsSpy; signalName: "nodeActionsRequested" }

    // Scrolls the list so that a block row lies under the point of the page at `y`.
    function rowUnder(page, list, y) {
        for (let i = 0; i < 40; ++i) {
            const index = list.indexAt(20, list.contentY + list.mapFromItem(page, 0, y).y)
            if (index >= 0 && !list.itemAtIndex(index).isBranch) return index
            list.contentY += 10
        }
        return -1
    }

    function test_6_nothing_under_the_results_sheet_takes_its_taps() {
        const scene = createTemporaryObject(sheetSceneComponent, tc)
        NavigationService.attachRoot(scene)
        tryVerify(() => scene.page.studio.loaded && scene.page.blocks.count > 0, 15000)
        const list = openFixture(scene.page, "wide")
        editorSpy.target = scene.page
        actionsSpy.target = scene.page
        editorSpy.clear()
        actionsSpy.clear()
        const sheet = findChild(scene.results, "resultsBottomSheet")
        verify(sheet.visible && sheet.height > 0)
        const startSize = sheet.size
        // A tap on the header: the sheet rises, and the row under it stays untouched.
        const header = findChild(sheet, "resultsHeaderTop")
        const tapAt = header.mapToItem(scene, header.width / 2, header.height / 2)
        verify(rowUnder(scene.page, list, tapAt.y) >= 0)
        mouseClick(scene, tapAt.x, tapAt.y)
        tryVerify(() => sheet.size > startSize + 0.2)
        tryVerify(() => Math.abs(sheet.size - 0.55) < 0.01)
        // A tap on the risen sheet's body.
        const bodyAt = sheet.mapToItem(scene, sheet.width - 30, sheet.height * 0.7)
        verify(rowUnder(scene.page, list, bodyAt.y) >= 0)
        mouseClick(scene, bodyAt.x, bodyAt.y)
        wait(300)
        compare(editorSpy.count, 0)
        compare(actionsSpy.count, 0)

        // The wheel over the sheet moves the sheet, and not the list under it.
        const listY = list.contentY
        const wheelAt = sheet.mapToItem(scene, sheet.width / 2, sheet.height / 2)
        mouseWheel(scene, wheelAt.x, wheelAt.y, 0, -120)
        tryVerify(() => Math.abs(sheet.size - 0.94) < 0.01)
        compare(list.contentY, listY)
    }

    function test_7_a_click_on_a_handle_opens_the_blocks_actions() {
        const page = makePage()
        actionsSpy.target = page
        editorSpy.target = page
        actionsSpy.clear()
        editorSpy.clear()
        const handle = findChild(findChild(page, "blockRow0"), "dragHandle")
        mouseClick(handle)
        compare(actionsSpy.count, 1)
        compare(actionsSpy.signalArguments[0][0], 0)
        compare(editorSpy.count, 0)
        verify(!findChild(page, "dragProxy").visible)
        const sheet = findChild(tc, "blockActionsSheet")
        verify(sheet)
        tryCompare(sheet, "opened", true)
        sheet.close()
        tryCompare(sheet, "visible", false)
        // A press that moves is a drag, and no click.
        const at = handle.mapToItem(page, handle.width / 2, handle.height / 2)
        mousePress(page, at.x, at.y)
        mouseMove(page, at.x, at.y + 30)
        verify(findChild(page, "dragProxy").visible)
        keyClick(Qt.Key_Escape) // cancelled: nothing moves
        verify(!findChild(page, "dragProxy").visible)
        mouseRelease(page, at.x, at.y + 30)
        compare(actionsSpy.count, 1)
        compare(Undo.canUndo, false)
    }

    function test_8_a_pin_scrolls_back_to_its_block_in_a_long_strategy() {
        const page = makePage()
        const list = openFixture(page, "long")
        compare(page.blocks.count, 200)
        // Deep inside the first group (119 assets): its pin leads back 110 rows up.
        list.positionViewAtIndex(110, ListView.Beginning)
        tryVerify(() => page.blocks.pins.length === 1)
        compare(page.blocks.pins[0].label, "Group 0")
        compare(page.blocks.indexOfPin(0), 0)
        verify(!list.itemAtIndex(0))
        const strip = findChild(page, "pinStrip")
        tryVerify(() => strip.height >= 38) // grown to its pin
        mouseClick(findChild(page, "pin0"))
        // The group's row ends under the title bar, with the room the pins keep above it.
        // Checked once the scroll, its correction included, is over.
        tryVerify(() => {
            const item = list.itemAtIndex(0)
            return !strip.scrolling && item && !list.moving
                   && (Math.abs(item.y - list.contentY - (page.pinnedExtent + 118)) <= 2
                       || list.contentY === list.originY)
        }, 10000)
        const item = list.itemAtIndex(0)
        verify(item.mapToItem(page, 0, 0).y >= page.pinnedExtent)
        compare(item.title, "Group 0")

        // From inside Group 4 (rows 150 to 159) its pin leads seven rows up.
        list.positionViewAtIndex(157, ListView.Beginning)
        tryVerify(() => page.blocks.pins.length === 1 && page.blocks.pins[0].label === "Group 4")
        const near = page.blocks.indexOfPin(0)
        compare(near, 150)
        tryVerify(() => strip.height >= 38)
        mouseClick(findChild(page, "pin0"))
        tryVerify(() => {
            const row = list.itemAtIndex(near)
            return !strip.scrolling && row && !list.moving
                   && Math.abs(row.y - list.contentY - (page.pinnedExtent + 118)) <= 2
        }, 10000)
    }

    // Waits for a fold to be over: its timer fired, and no row on screen is still growing or
    // shrinking.
    function waitFoldSettled(page, list) {
        tryVerify(() => {
            if (page.blocks.settling) return false
            const items = list.contentItem.children
            for (let i = 0; i < items.length; ++i)
                if (items[i].visible && items[i].objectName.startsWith("blockRow") && items[i].shown !== 1) return false
            return true
        }, 10000, "the fold settles")
        waitForRendering(list)
    }

    function test_9_folding_keeps_the_row_in_place() {
        const page = makePage()
        const list = openFixture(page, "long")
        editorSpy.target = page
        editorSpy.clear()
        // Group 1's row (the 121st) in the middle of the view.
        list.positionViewAtIndex(114, ListView.Beginning)
        waitForRendering(list)
        const row = list.itemAtIndex(120)
        verify(row && row.foldable && row.title === "Group 1")
        const before = row.mapToItem(page, 0, 0).y
        const fold = findChild(row, "fold")
        const foldTip = findChild(fold, "foldTip")
        compare(foldTip.text, "Collapse")
        // The button's tip and name follow the fold; a tip on screen changes with them.
        mouseMove(fold)
        for (const collapsed of [true, false]) {
            mouseClick(fold)
            tryCompare(row, "collapsed", collapsed)
            verify(page.blocks.settling)
            waitFoldSettled(page, list)
            compare(row.mapToItem(page, 0, 0).y, before)
            const tip = collapsed ? "Expand" : "Collapse"
            compare(foldTip.text, tip)
            compare(fold.Accessible.name, tip)
            if (foldTip.visible) // under a pointer that hovers (not offscreen)
                compare(foldTip.contentItem.text, tip)
        }
        // A quick second click lands on the fold button again, never on the card under it.
        mouseDoubleClickSequence(fold)
        waitFoldSettled(page, list)
        compare(editorSpy.count, 0)
        compare(row.mapToItem(page, 0, 0).y, before)
    }

    function test_9b_a_header_changing_height_keeps_the_rows_or_the_title_in_view() {
        const page = makePage()
        const list = openFixture(page, "long")
        const scene = page.parent
        const header = list.headerItem
        // At the top: narrower, the description wraps and the header grows; the title stays
        // under the title bar.
        const title = findChild(page, "studioTitle")
        const tall = header.height
        scene.anchors.fill = undefined
        scene.width = 420
        tryVerify(() => header.height > tall + 10)
        waitForRendering(list)
        compare(title.mapToItem(page, 0, 0).y, page.pinnedExtent)
        verify(findChild(page, "compactTitle").opacity < 1)
        // Scrolled: the rows on screen stay where they are when the header shrinks again.
        list.positionViewAtIndex(50, ListView.Beginning)
        waitForRendering(list)
        const row = list.itemAtIndex(50)
        const before = row.mapToItem(page, 0, 0).y
        scene.width = 900
        tryVerify(() => header.height === tall)
        waitForRendering(list)
        compare(row.mapToItem(page, 0, 0).y, before)
        tryCompare(findChild(page, "compactTitle"), "opacity", 1)
        scene.anchors.fill = tc
    }

    function test_9c_another_strategy_opens_at_its_top() {
        const page = makePage()
        let list = openFixture(page, "wide")
        // Scrolled by the user, with the wheel, far down the 45 rows.
        for (let turn = 0; turn < 6; ++turn)
            mouseWheel(list, list.width / 2, list.height / 2, 0, -480)
        tryVerify(() => list.contentY > list.originY + 600 && !list.moving, 5000)
        list = openFixture(page, "deep")
        tryCompare(list, "contentY", list.originY)
        compare(findChild(page, "studioTitle").mapToItem(page, 0, 0).y, page.pinnedExtent)
    }
}
