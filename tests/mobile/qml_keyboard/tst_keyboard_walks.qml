import QtQuick
import QtQuick.Controls
import QtTest
import Kestrow
import "../keyboard/walk.js" as Walk

// The Create tab, its Discover shelves and sheet, and Settings walked by keyboard alone in the
// root screen: Tab reaches every control, shown and named; Return presses; Escape goes back.
TestCase {
    id: tc
    name: "KeyboardWalks"
    when: windowShown
    width: 1000
    height: 800
    visible: true

    Component {
        id: appComponent
        MyApp { anchors.fill: parent }
    }

    function makeApp() {
        MobileNav.select(0)
        const app = createTemporaryObject(appComponent, tc)
        verify(app)
        waitForRendering(app)
        return app
    }

    function init() {
        failOnWarning(/.?/)
    }

    function test_create_page_by_keyboard() {
        const app = makeApp()
        const window = app.Window.window
        const stops = Walk.around(tc, window, 200)
        const names = stops.map(item => item.objectName)
        // Reading order: the bar, the request and its buttons, the examples, the shelves.
        const order = ["createSettingsButton", "requestField", "surpriseButton", "generateButton",
                       "example_0", "seeAll", "discoverTile"]
        let at = -1
        for (const name of order) {
            const next = names.indexOf(name, at + 1)
            verify(next > at, name + " after the one before it in " + names.join(", "))
            at = next
        }
        // Every tile of every shelf, however far its row has to scroll (checked on the way).
        const discover = findChild(app, "discover")
        let tiles = 0
        for (let i = 0; i < discover.children.length; ++i) {
            const child = discover.children[i]
            if (child.objectName.startsWith("shelf_")) tiles += child.model.tiles.length
        }
        verify(tiles > 4, "shelves hold " + tiles + " tiles")
        compare(names.filter(name => name === "discoverTile").length, tiles)

        // Tab leaves the request field instead of typing a tab, and Return there generates
        // nothing while it is empty; Return on "Surprise me" fills it.
        const request = findChild(app, "requestField")
        Walk.tabTo(tc, window, Walk.named("requestField"), 200, "the request")
        keyClick(Qt.Key_Tab)
        compare(request.text.indexOf("\t"), -1)
        compare(window.activeFocusItem.objectName, "surpriseButton")
        keyClick(Qt.Key_Return)
        verify(request.text.length > 0, "Return pressed Surprise me")
    }

    function test_a_shelf_sheet_by_keyboard() {
        const app = makeApp()
        const window = app.Window.window
        Walk.tabTo(tc, window, Walk.named("seeAll"), 200, "See all")
        keyClick(Qt.Key_Return)
        const sheet = findChild(app, "shelfSheet")
        verify(sheet, "Return opened the shelf")
        tryCompare(sheet, "opened", true)
        const sort = Walk.tabTo(tc, window, Walk.named("sortButton"), 20, "the sort button")
        // The longest order reads whole in the sheet's row.
        verify(sort.implicitWidth <= sort.width + 0.5, sort.text)
        Walk.tabTo(tc, window, Walk.named("sampleCard"), 20, "a sample card")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !findChild(app, "shelfSheet"), 2000, "Escape closed the sheet")
        compare(findChild(app, "rootNavigator").depth, 1)
    }

    function test_settings_by_keyboard() {
        const app = makeApp()
        const window = app.Window.window
        const navigator = findChild(app, "rootNavigator")
        Walk.tabTo(tc, window, Walk.named("createSettingsButton"), 200, "Settings")
        keyClick(Qt.Key_Return)
        tryCompare(navigator, "depth", 2)
        tryCompare(navigator, "busy", false)
        const page = findChild(app, "settingsPage")
        tryVerify(() => page.header.visible)

        const names = Walk.around(tc, window, 100).map(item => item.objectName || item.text)
        for (const name of ["settingsBack", "marketDataTile", "aiTile", "flowInspectionSwitch",
                            "resetColorsTile", "errorReportsTile", "clearPricesTile", "aboutTile"])
            verify(names.indexOf(name) >= 0, name + " in " + names.join(", "))
        verify(names.indexOf("errorReportsTile") < names.indexOf("aboutTile"))

        // Return opens the about dialog, Escape closes it and then leaves Settings.
        Walk.tabTo(tc, window, Walk.named("aboutTile"), 100, "About")
        keyClick(Qt.Key_Return)
        const about = findChild(app, "aboutDialog")
        tryCompare(about, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(about, "visible", false)
        compare(navigator.depth, 2)
        keyClick(Qt.Key_Escape)
        tryCompare(navigator, "depth", 1)
    }

    // The hint of the request field wraps instead of being cut, down to a 400-pixel window.
    function test_create_hint_reads_whole_when_narrow() {
        tc.width = 400
        try {
            const app = makeApp()
            const hint = findChild(app, "requestHint")
            tryVerify(() => hint.width > 0 && hint.width < 400)
            compare(hint.truncated, false)
            verify(hint.lineCount >= 2, "the hint wraps: " + hint.lineCount)
            const field = findChild(app, "requestField")
            verify(hint.y + hint.height <= field.height, "the hint fits in the field")
        } finally {
            tc.width = 1000
        }
    }

    function test_library_by_keyboard() {
        const app = makeApp()
        const window = app.Window.window
        Walk.tabTo(tc, window, Walk.named("rail_library"), 10, "the Library destination")
        keyClick(Qt.Key_Return)
        compare(MobileNav.index, 2)
        const page = findChild(app, "libraryPage")
        tryCompare(page, "visible", true)

        // Find goes to the search field from anywhere on the page.
        keyClick(Qt.Key_F, Qt.ControlModifier)
        const search = findChild(page, "librarySearch")
        verify(search.activeFocus, "Ctrl+F focused the search")

        // Once around from the search field, read from the page's top.
        const found = Walk.around(tc, window, 40)
        const top = found.findIndex(item => item.objectName === "rail_create")
        const stops = found.slice(top).concat(found.slice(0, top))
        const names = stops.map(item => item.objectName)
        const order = ["newStrategyButton", "librarySettingsButton", "librarySearch", "ownCard", "ownCard"]
        let at = -1
        for (const name of order) {
            const next = names.indexOf(name, at + 1)
            verify(next > at, name + " after the one before it in " + names.join(", "))
            at = next
        }
        const cards = stops.filter(item => item.objectName === "ownCard")
        compare(cards.map(card => card.Accessible.name), ["Basic Portfolio", "Beta Hedge"])

        // Return on a card opens its strategy in the studio.
        Walk.tabTo(tc, window, item => item === cards[1], 40, "the second card")
        keyClick(Qt.Key_Return)
        tryVerify(() => MobileNav.index === 1, 2000, "the studio is shown")
    }

    // However quickly the list is pulled, past the threshold it refreshes, with the indicator
    // shown on the way; a short pull does not.
    function test_library_pull_to_refresh_data() {
        return [
            { tag: "quick 300 px", distance: 300, steps: 3, refreshes: true },
            { tag: "slow 300 px", distance: 300, steps: 30, refreshes: true },
            { tag: "short 60 px", distance: 60, steps: 6, refreshes: false },
            { tag: "quick short 60 px", distance: 60, steps: 1, refreshes: false },
        ]
    }
    function test_library_pull_to_refresh(data) {
        MobileNav.select(2)
        const app = createTemporaryObject(appComponent, tc)
        waitForRendering(app)
        const page = findChild(app, "libraryPage")
        const list = findChild(page, "libraryList")
        const indicator = findChild(page, "refreshIndicator")
        const x = list.width / 2
        const y = 200
        mousePress(list, x, y)
        let seen = false
        for (let i = 1; i <= data.steps; ++i) {
            mouseMove(list, x, y + data.distance * i / data.steps, data.steps > 10 ? 10 : 1)
            seen = seen || indicator.visible
        }
        verify(seen, "the indicator shows while pulled")
        mouseRelease(list, x, y + data.distance)
        compare(list.refreshing, data.refreshes)
        if (data.refreshes) {
            verify(indicator.visible)
            tryCompare(list, "refreshing", false)
        }
        tryVerify(() => !indicator.visible)
    }

    // The root screen on the studio tab, with its strategy shown.
    function makeStudio() {
        MobileNav.select(1)
        const app = createTemporaryObject(appComponent, tc)
        waitForRendering(app)
        const page = findChild(app, "studioPage")
        tryVerify(() => page.studio.loaded && page.blocks.count > 3, 5000)
        waitForRendering(app)
        return { app: app, window: app.Window.window, page: page }
    }

    // The studio: the header, every row (its own actions from the Menu key), the add button;
    // Return opens what a tap opens, Escape closes it; the standard undo, redo and save keys.
    function test_studio_by_keyboard() {
        const { app, window, page } = makeStudio()

        const stops = Walk.around(tc, window, 200)
        const names = stops.map(item => item.objectName)
        const order = ["studioDescription", "askAiBar", "rowTile", "addToTopLevel"]
        let at = -1
        for (const name of order) {
            const next = names.indexOf(name, at + 1)
            verify(next > at, name + " after the one before it in " + names.join(", "))
            at = next
        }
        // The blocks of the list, reached one by one.
        const cards = stops.filter(item => item.objectName === "rowTile").map(item => item.Accessible.name)
        verify(cards.length >= 3, cards.join(", "))

        // Return on the ask bar opens Ask-AI; Escape comes back.
        const navigator = findChild(app, "rootNavigator")
        Walk.tabTo(tc, window, Walk.named("askAiBar"), 200, "the ask bar")
        keyClick(Qt.Key_Return)
        tryCompare(navigator, "depth", 2)
        tryCompare(navigator, "busy", false)
        keyClick(Qt.Key_Escape)
        tryCompare(navigator, "depth", 1)

        // The Menu key on a block opens its actions; cutting it is one undo step.
        const before = page.blocks.count
        const block = Walk.tabTo(tc, window, Walk.named("rowTile"), 200, "a block")
        keyClick(Qt.Key_Menu)
        let sheet = null
        tryVerify(() => (sheet = findChild(app, "blockActionsSheet")) !== null && sheet.opened, 2000, "the actions opened")
        verify(Walk.find(sheet, "action_cut"))
        keyClick(Qt.Key_Escape)
        tryVerify(() => !sheet || !sheet.visible, 2000, "Escape closed them")
        compare(page.blocks.count, before)
        verify(block.activeFocus, "the row has the focus back")
        keyClick(Qt.Key_F10, Qt.ShiftModifier)
        tryVerify(() => (sheet = findChild(app, "blockActionsSheet")) !== null && sheet.opened, 2000, "Shift+F10 opened them")
        const cut = Walk.find(sheet, "action_cut")
        Walk.tabTo(tc, window, item => item === cut, 20, "Cut")
        keyClick(Qt.Key_Return)
        tryVerify(() => page.blocks.count < before, 2000, "Return cut the block")
        const after = page.blocks.count
        tryVerify(() => Undo.canUndo && !sheet.visible)

        keyClick(Qt.Key_Z, Qt.ControlModifier)
        tryCompare(page.blocks, "count", before)
        keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
        tryCompare(page.blocks, "count", after)
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        tryCompare(page.blocks, "count", before)
        keyClick(Qt.Key_Y, Qt.ControlModifier)
        tryCompare(page.blocks, "count", after)

        verify(page.studio.unsaved)
        keyClick(Qt.Key_S, Qt.ControlModifier)
        tryCompare(page.studio, "unsaved", false)
    }

    // With a sheet or dialog open over the studio, the studio's undo, redo and save keys leave
    // the strategy underneath alone, whichever control of the sheet has the focus.
    function test_studio_keys_wait_while_a_sheet_is_open() {
        const { app, window, page } = makeStudio()

        // The last block of the list is cut; the first one's actions are opened later.
        const rows = Walk.around(tc, window, 200).filter(item => item.objectName === "rowTile")
        const first = rows[0].Accessible.name
        const last = rows[rows.length - 1].Accessible.name
        let sheet = null
        function openActions(name) {
            const list = findChild(page, "blockList")
            let tile = null
            for (let k = 0; k < list.contentItem.children.length && !tile; ++k) {
                const found = findChild(list.contentItem.children[k], "rowTile")
                if (found && found.Accessible.name === name) tile = found
            }
            verify(tile, name)
            tile.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Menu)
            tryVerify(() => (sheet = findChild(app, "blockActionsSheet")) !== null && sheet.opened, 2000)
            // Any of its actions, not a text field.
            const action = Walk.tabTo(tc, window, item => item.objectName.startsWith("action_"), 20, "an action")
            verify(!(action instanceof TextInput) && !(action instanceof TextEdit))
            return action
        }
        function closeActions() {
            keyClick(Qt.Key_Escape)
            tryVerify(() => !sheet.visible, 2000)
        }
        function pressUnderneath(keys, count) {
            for (const [key, modifiers] of keys) {
                keyClick(key, modifiers)
                wait(50)
                compare(page.blocks.count, count, "the tree under it is untouched by key " + key)
                verify(page.studio.unsaved, "nothing was saved under it")
            }
        }
        const before = page.blocks.count
        openActions(last)
        const cut = Walk.find(sheet, "action_cut")
        Walk.tabTo(tc, window, item => item === cut, 20, "Cut")
        keyClick(Qt.Key_Return)
        tryVerify(() => page.blocks.count < before && !sheet.visible, 2000)
        const after = page.blocks.count
        verify(page.studio.unsaved)

        // With a step to undo.
        openActions(first)
        pressUnderneath([[Qt.Key_Z, Qt.ControlModifier], [Qt.Key_S, Qt.ControlModifier]], after)
        verify(sheet.opened, "the sheet stays open")
        closeActions()
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        tryCompare(page.blocks, "count", before)

        // With a step to redo.
        openActions(first)
        pressUnderneath([[Qt.Key_Y, Qt.ControlModifier], [Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier]], before)
        closeActions()

        // A dialog over the studio: the same keys wait for its answer.
        NavigationService.alertDialogRequested("The file could not be saved")
        const dialog = findChild(app, "alertDialog")
        tryCompare(dialog, "opened", true)
        pressUnderneath([[Qt.Key_Y, Qt.ControlModifier], [Qt.Key_S, Qt.ControlModifier]], before)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)

        // A page pushed over the studio (Ask-AI), with one of its buttons focused.
        const navigator = findChild(app, "rootNavigator")
        Walk.tabTo(tc, window, Walk.named("askAiBar"), 200, "the ask bar")
        keyClick(Qt.Key_Return)
        tryCompare(navigator, "depth", 2)
        tryCompare(navigator, "busy", false)
        const button = Walk.tabTo(tc, window, item => Walk.isButton(item), 20, "a button of Ask-AI")
        pressUnderneath([[Qt.Key_Y, Qt.ControlModifier], [Qt.Key_S, Qt.ControlModifier]], before)
        verify(button.activeFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(navigator, "depth", 1)
        tryCompare(navigator, "busy", false)

        // With nothing open they act again.
        keyClick(Qt.Key_Y, Qt.ControlModifier)
        tryCompare(page.blocks, "count", after)
        keyClick(Qt.Key_S, Qt.ControlModifier)
        tryCompare(page.studio, "unsaved", false)
    }

    // Tab held down, its presses coming with no pause between them, reaches every block of a
    // long strategy in order, also the rows the list had not made yet. (Last of this file: it
    // opens a strategy of its own.)
    function test_tab_held_in_the_studio_reaches_every_block_in_order() {
        const tickers = ["SPY", "QQQ", "TLT", "GLD", "IEF"]
        const children = []
        for (let i = 0; i < 50; ++i)
            children.push({ id: "held" + i, step: "asset", ticker: tickers[i % tickers.length] })
        const path = "my_strat_files/held_tab.json"
        fileProbe.write(path, JSON.stringify({ id: "root", step: "root", name: "Held Tab",
                                               rebalance: "none", children: children }))
        fileProbe.reloadRegistry()
        MobileNav.select(1)
        const app = createTemporaryObject(appComponent, tc)
        waitForRendering(app)
        const window = app.Window.window
        const page = findChild(app, "studioPage")
        fileProbe.open(path)
        tryVerify(() => page.studio.loaded && page.blocks.count === 50, 5000)
        waitForRendering(app)

        const rowOf = item => {
            for (let at = item; at; at = at.parent)
                if (at.objectName.startsWith("blockRow")) return Number(at.objectName.slice(8))
            return String(item)
        }
        Walk.tabTo(tc, window, item => item.objectName === "rowTile" && rowOf(item) === 0, 40, "the first block")
        // A row's own buttons come after it: each row counts once, in the order reached.
        const reached = [0]
        for (let i = 0; i < 80 && reached.length < 50; ++i) {
            keyClick(Qt.Key_Tab)
            const row = rowOf(window.activeFocusItem)
            if (row !== reached[reached.length - 1]) reached.push(row)
        }
        compare(reached, Array.from({ length: 50 }, (_, i) => i))
    }
}
