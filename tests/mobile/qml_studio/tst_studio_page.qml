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
}
