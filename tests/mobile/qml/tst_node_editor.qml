import QtQuick
import QtQuick.Controls
import QtTest
import Kestrow

// The node editor in the real scene: a branch's ticker changed through the ticker search, Done
// as one undo step, and Cancel leaving the tree alone.
TestCase {
    id: tc
    name: "NodeEditor"
    when: windowShown
    width: 500
    height: 800
    visible: true

    readonly property string strategy: JSON.stringify({
        step: "root", name: "Test", children: [{
            step: "if", children: [
                {step: "if-child", "is-else-condition?": false, "rhs-fixed-value?": true,
                 "lhs-fn": "cumulative-return", "lhs-window-days": "20", "lhs-val": "SPY",
                 comparator: "gt", "rhs-val": "0", children: [{step: "asset", ticker: "SPY"}]},
                {step: "if-child", "is-else-condition?": true, children: [{step: "asset", ticker: "BIL"}]}]
        }]})

    Component {
        id: appComponent
        MyApp { anchors.fill: parent }
    }

    function makeApp() {
        const app = createTemporaryObject(appComponent, tc)
        verify(app)
        waitForRendering(app)
        treeProbe.setTree(strategy)
        return app
    }

    function init() {
        failOnWarning(/.?/)
    }

    function cleanup() {
        tc.width = 500
        tc.height = 800
    }

    function openEditor(app) {
        treeProbe.openNodeEditor([0, 0])
        let sheet = null
        tryVerify(() => (sheet = findChild(app, "nodeEditorSheet")) !== null && sheet.opened)
        return sheet
    }

    function branch() {
        return JSON.parse(treeProbe.tree()).children[0].children[0]
    }

    function test_picking_another_ticker_then_done_then_undo() {
        const app = makeApp()
        const sheet = openEditor(app)
        compare(findChild(sheet.contentItem, "nodeEditorTitle").text, "If/Else condition")
        compare(findChild(sheet.contentItem, "timelineNoRun").text,
                "Run a backtest to see when this condition was true.")
        const row = findChild(sheet.contentItem, "tickerRow_lhs-val")
        compare(findChild(row, "tickerRowText_lhs-val").text, "SPY · SPDR S&P 500 ETF Trust")
        mouseClick(row)
        // The sheet steps aside for the search; until it is gone its dimmer takes the clicks.
        tryCompare(sheet, "visible", false)

        const navigator = findChild(app, "rootNavigator")
        tryCompare(navigator, "depth", 2)
        const page = navigator.currentItem
        compare(page.objectName, "tickerSearchPage")
        tryCompare(navigator, "busy", false)
        findChild(page, "tickerSearchField").text = "qqq"
        const list = findChild(page, "tickerSearchList")
        tryVerify(() => findChild(list.contentItem, "tickerMatch_QQQ") !== null)
        mouseClick(findChild(list.contentItem, "tickerMatch_QQQ"))
        tryCompare(navigator, "depth", 1)

        // The sheet comes back with the pick; the tree has not changed yet.
        tryCompare(sheet, "opened", true)
        tryCompare(findChild(row, "tickerRowText_lhs-val"), "text", "QQQ · Invesco QQQ Trust, Series 1")
        compare(branch()["lhs-val"], "SPY")
        mouseClick(findChild(sheet.contentItem, "nodeEditorDone"))
        tryVerify(() => findChild(app, "nodeEditorSheet") === null)
        compare(branch()["lhs-val"], "QQQ")
        compare(Undo.canUndo, true)

        treeProbe.undo()
        compare(branch()["lhs-val"], "SPY")
        compare(treeProbe.tree(), JSON.stringify(JSON.parse(strategy)))
    }

    function test_cancel_changes_nothing() {
        const app = makeApp()
        const sheet = openEditor(app)
        mouseClick(findChild(sheet.contentItem, "choice_comparator_lt"))
        mouseClick(findChild(sheet.contentItem, "choice_rhs_false"))
        tryVerify(() => findChild(sheet.contentItem, "tickerRow_rhs-val") !== null
                  && findChild(sheet.contentItem, "tickerRow_rhs-val").visible)
        mouseClick(findChild(sheet.contentItem, "nodeEditorCancel"))
        tryVerify(() => findChild(app, "nodeEditorSheet") === null)
        compare(treeProbe.tree(), JSON.stringify(JSON.parse(strategy)))
    }

    function test_the_studio_opens_the_editors_from_its_description_and_sentence() {
        const app = makeApp()
        MobileNav.select(1)
        let description = null
        tryVerify(() => (description = findChild(app, "studioDescription")) !== null && description.visible)
        waitForRendering(app)
        mouseClick(description)
        let sheet = null
        tryVerify(() => (sheet = findChild(app, "nodeEditorSheet")) !== null && sheet.opened)
        compare(findChild(sheet.contentItem, "nodeEditorTitle").text, "Strategy")
        const name = findChild(sheet.contentItem, "nodeEditorName")
        compare(name.text, "Test")
        name.text = "Renamed"
        name.textEdited()
        mouseClick(findChild(sheet.contentItem, "nodeEditorDone"))
        tryVerify(() => findChild(app, "nodeEditorSheet") === null)
        compare(JSON.parse(treeProbe.tree()).name, "Renamed")
    }

    readonly property var filterAndShares: ({
        step: "root", name: "Test", children: [
            {step: "filter", "sort-by-fn": "cumulative-return", "sort-by-window-days": "20",
             "select-fn": "top", "select-n": "2",
             children: [{step: "asset", ticker: "SPY"}, {step: "asset", ticker: "QQQ"},
                        {step: "asset", ticker: "TLT"}]},
            {step: "wt-cash-specified", children: [
                {step: "asset", ticker: "SPY", weight: {num: "60", den: 100}},
                {step: "asset", ticker: "TLT", weight: {num: "40", den: 100}}]}]})

    function test_sliders_show_their_value_data() {
        return [{tag: "wide", width: 1400, height: 870}, {tag: "narrow", width: 500, height: 800}]
    }

    function test_sliders_show_their_value(data) {
        tc.width = data.width
        tc.height = data.height
        const app = createTemporaryObject(appComponent, tc)
        waitForRendering(app)
        treeProbe.setTree(JSON.stringify(filterAndShares))
        for (const c of [{path: [0], slider: "holdSlider", label: "2"},
                         {path: [1], slider: "shareSlider_0", label: "60%"}]) {
            treeProbe.openNodeEditor(c.path)
            let sheet = null
            tryVerify(() => (sheet = findChild(app, "nodeEditorSheet")) !== null && sheet.opened)
            const slider = findChild(sheet.contentItem, c.slider)
            verify(slider)
            waitForRendering(app)
            mouseMove(slider.handle, slider.handle.width / 2, slider.handle.height / 2)
            const label = findChild(slider, "valueSliderLabel")
            mousePress(slider.handle, slider.handle.width / 2, slider.handle.height / 2)
            tryCompare(label, "opened", true)
            compare(label.text, c.label)
            // Over the handle, inside the sheet.
            const at = label.contentItem.mapToItem(null, 0, 0)
            const handleAt = slider.handle.mapToItem(null, 0, 0)
            const sheetAt = sheet.contentItem.mapToItem(null, 0, 0)
            verify(at.y + label.contentItem.height <= handleAt.y)
            verify(at.y >= sheetAt.y && at.x >= sheetAt.x
                   && at.x + label.contentItem.width <= sheetAt.x + sheet.contentItem.width)
            // Drawn, not only open: its corner is not the sheet's white.
            waitForRendering(app)
            const picture = grabImage(app)
            const box = label.background.mapToItem(null, 0, 0)
            verify(!Qt.colorEqual(picture.pixel(box.x + 3, box.y + label.background.height / 2),
                                  picture.pixel(box.x + 3, box.y - 4)))
            mouseRelease(slider.handle, slider.handle.width / 2, slider.handle.height / 2)
            mouseClick(findChild(sheet.contentItem, "nodeEditorCancel"))
            tryVerify(() => findChild(app, "nodeEditorSheet") === null)
        }
    }

    // Letters typed within a second choose by their start, with the menu closed or open: "rel"
    // is the relative strength index, where a jump per first letter would end on EMA.
    function test_typed_letters_choose_an_indicator_data() {
        return [{tag: "closed", open: false}, {tag: "open", open: true}]
    }

    function test_typed_letters_choose_an_indicator(data) {
        const app = makeApp()
        treeProbe.setTree(JSON.stringify(filterAndShares))
        treeProbe.openNodeEditor([0])
        let sheet = null
        tryVerify(() => (sheet = findChild(app, "nodeEditorSheet")) !== null && sheet.opened)
        const combo = findChild(sheet.contentItem, "indicator_sort-by-fn")
        compare(combo.displayText, "Cumulative return")
        if (data.open) {
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
        } else {
            combo.forceActiveFocus()
        }
        keyClick("r")
        keyClick("e")
        keyClick("l")
        if (data.open)
            compare(combo.highlightedIndex, 6) // the highlight moved; Return chooses it
        keyClick(Qt.Key_Return)
        tryCompare(combo.popup, "visible", false)
        compare(combo.displayText, "Relative strength index")
        mouseClick(findChild(sheet.contentItem, "nodeEditorDone"))
        tryVerify(() => findChild(app, "nodeEditorSheet") === null)
        compare(JSON.parse(treeProbe.tree()).children[0]["sort-by-fn"], "relative-strength-index")
    }
}
