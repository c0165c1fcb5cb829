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
        tryVerify(() => scene.page.studio.loaded && scene.page.blocks.count > 0, 5000)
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
        PageRoutes.openStrategy(page, "my_strat_files/" + name + ".json")
        if (asks) {
            const request = findChild(page.parent, "requestDialog")
            tryCompare(request, "opened", true)
            mouseClick(findChild(request.footer, "requestDialogButton_Discard"))
        }
        tryVerify(() => page.studio.title.toLowerCase() === name && page.blocks.count > 1, 5000)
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
        tryVerify(() => list.atYEnd, 8000)
        verify(!findChild(page, "blockRow1"))
        const middle = list.mapToItem(page, 0, list.height / 2).y
        for (let step = 1; step <= 10; ++step)
            mouseMove(page, start.x, bottom + (middle - bottom) * step / 10)
        mouseRelease(page, start.x, middle)
        tryVerify(() => !findChild(page, "dragProxy").visible && !findChild(page, "dropLine").visible)
        // The wheel scrolls the list again.
        const before = list.contentY
        mouseWheel(list, list.width / 2, list.height / 2, 0, 240)
        tryVerify(() => list.contentY < before - 20)
    }
}
