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
}
