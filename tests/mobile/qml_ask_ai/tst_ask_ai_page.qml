import QtQuick
import QtQuick.Controls
import QtTest
import Kestrow
import "../keyboard/walk.js" as Walk

TestCase {
    id: tc
    name: "AskAiPage"
    when: windowShown
    width: 1400
    height: 870
    visible: true

    readonly property string openTree: JSON.stringify({
        id: "own-id", step: "root", name: "Core mix", description: "Old.",
        rebalance: "none", "rebalance-corridor-width": 0.1,
        children: [
            { step: "wt-cash-specified", children: [
                { step: "asset", ticker: "SPY", name: "SPDR S&P 500", weight: { num: "40", den: 100 } },
                { step: "asset", ticker: "QQQ", name: "Invesco QQQ", weight: { num: "60", den: 100 } }] },
            { step: "asset", ticker: "TLT", name: "iShares 20+ Year Treasury Bond" }]
    })
    readonly property string changeReply: "```tembla\nStrategy([\n    WeightSpecified([Weight(40, "
        + "Asset(\"SPY\")), Weight(60, Asset(\"QQQ\"))]),\n    Asset(\"IEF\"),\n])\n```\n"
        + "NAME: Core mix\nSUMMARY: Swaps the long bonds for medium ones."

    // As in the root screen, labels read as written.
    Component {
        id: pageComponent
        Control {
            font.capitalization: Font.MixedCase
            MobileAskAiPage { anchors.fill: parent }
        }
    }

    SignalSpy {
        id: pops
        target: NavigationService
        signalName: "popRequested"
    }

    function init() {
        failOnWarning(/.?/)
        pops.clear()
        MobileNav.select(0)
    }

    function makePage(width, height, tree) {
        FakeAi.openStrategy(tree === undefined ? openTree : tree)
        const page = createTemporaryObject(pageComponent, tc, { width: width, height: height })
        verify(page)
        waitForRendering(page)
        return page
    }

    function type(page, text) {
        const field = findChild(page, "requestField")
        field.forceActiveFocus()
        field.insert(field.length, text)
    }

    // Scrolls the conversation until the item is in view, then clicks it.
    function click(page, name) {
        const item = findChild(page, name)
        verify(item && item.visible, name)
        // The section of the progress, the error and the proposal grows over 250 ms.
        const section = findChild(page, "resultSection")
        waitForRendering(page)
        tryVerify(() => section.settled, 10000)
        const list = findChild(page, "conversation")
        const top = item.mapToItem(list.contentItem, 0, 0).y
        if (top < list.contentY || top + item.height > list.contentY + list.height)
            list.contentY = Math.min(top - 8, list.originY + list.contentHeight - list.height)
        waitForRendering(page)
        mouseClick(item)
    }

    function diffTexts(page) {
        const diff = findChild(page, "treeDiff")
        const out = []
        for (let i = 0; i < diff.children.length; ++i) {
            const row = diff.children[i]
            if (row.objectName === "diffRow")
                out.push((row.kind > 0 ? "+" : row.kind < 0 ? "-" : " ") + " " + row.depth + " " + row.text)
        }
        return out
    }

    function shoot(page, name) {
        if (FakeAi.shotFolder.length === 0)
            return
        const section = findChild(page, "resultSection")
        tryVerify(() => section.settled, 10000)
        waitForRendering(page)
        let saved = false
        page.grabToImage(result => { saved = result.saveToFile(FakeAi.shotFolder + "/" + name + ".png") })
        tryVerify(() => saved, 5000)
    }

    function test_ask_review_and_apply_a_change() {
        const page = makePage(1400, 870)
        verify(findChild(page, "mode_change").checked)
        verify(findChild(page, "explainChip").visible)
        compare(findChild(page, "hint").text,
                "Describe how to change “Core mix”, e.g. “add a bond hedge when the market falls”.")
        shoot(page, "ask-ai-open-1400x870")

        FakeAi.reply(changeReply)
        type(page, "swap the long bonds for IEF")
        mouseClick(findChild(page, "sendButton"))
        const card = findChild(page, "proposalCard")
        tryVerify(() => card.visible, 10000)
        compare(findChild(page, "pendingBubble").text, "swap the long bonds for IEF")
        compare(findChild(page, "requestField").text, "")
        compare(findChild(page, "requestField").placeholderText, "Ask for something different…")
        compare(findChild(page, "proposalName").text, "Core mix")
        compare(diffTexts(page), ["  0 Weight specified", "  1 SPY · 40%", "  1 QQQ · 60%",
                                  "+ 0 IEF", "- 0 TLT"])
        compare(findChild(page, "applyProposal").text, "Apply and backtest")
        shoot(page, "ask-ai-proposal-1400x870")

        const toggle = findChild(page, "codeToggle")
        click(page, "codeToggle")
        verify(findChild(page, "proposalCode").visible)
        verify(!findChild(page, "treeDiff").visible)
        compare(toggle.text, "Show blocks")
        shoot(page, "ask-ai-code-1400x870")
        click(page, "codeToggle")
        compare(toggle.text, "Show Tembla code")

        click(page, "applyProposal")
        compare(pops.count, 1)
        compare(MobileNav.index, 1)
        verify(Undo.canUndo)
        compare(NavigationService.snackBarText, "Applied. Undo puts the old version back.")
    }

    function test_an_answer_sends_its_suggested_change() {
        const page = makePage(500, 800)
        FakeAi.reply("It holds mostly stocks, so 2022 hurt.\n"
                     + "ACTION: Add a bond hedge | Put 30% in TLT and the rest in SPY")
        type(page, "why did it do badly in 2022?")
        keyClick(Qt.Key_Return)
        tryVerify(() => findChild(page, "answerText") !== null
                        && findChild(page, "answerText").text.length > 0, 10000)
        verify(findChild(page, "mode_ask").checked)
        compare(findChild(page, "answerText").text, "It holds mostly stocks, so 2022 hurt.")
        const action = findChild(page, "answerAction")
        verify(action.visible)
        compare(action.text, "Add a bond hedge")
        verify(!findChild(page, "pendingBubble").visible)
        verify(!findChild(page, "explainChip").visible)
        shoot(page, "ask-ai-answer-500x800")

        FakeAi.reply(changeReply)
        click(page, "answerAction")
        tryVerify(() => findChild(page, "proposalCard").visible, 10000)
        compare(FakeAi.requests(), 2)
        verify(findChild(page, "mode_change").checked)
        verify(!findChild(page, "answerAction").visible) // under review
        compare(findChild(page, "pendingBubble").text, "Put 30% in TLT and the rest in SPY")
        shoot(page, "ask-ai-proposal-500x800")

        click(page, "discardProposal")
        verify(!findChild(page, "proposalCard").visible)
        verify(findChild(page, "mode_ask").checked)
        verify(findChild(page, "answerAction").visible)
        click(page, "answerClose")
        compare(pops.count, 1)
    }

    function test_without_a_strategy_only_new_can_be_chosen() {
        const page = makePage(500, 800, JSON.stringify({ step: "root", name: "Empty", children: [] }))
        verify(findChild(page, "mode_create").checked)
        verify(!findChild(page, "mode_change").enabled)
        verify(!findChild(page, "mode_ask").enabled)
        verify(!findChild(page, "explainChip").visible)
        compare(findChild(page, "hint").text, "Describe a new strategy in plain words.")
        compare(findChild(page, "requestField").placeholderText, "Describe what you want…")
    }

    Component {
        id: appComponent
        MyApp { anchors.fill: parent }
    }

    // In the root screen by keyboard alone: typing goes to the request at once, Tab leaves it,
    // every control is reached and named, Return chooses a mode, Escape closes the page.
    function test_by_keyboard() {
        FakeAi.openStrategy(openTree)
        const app = createTemporaryObject(appComponent, tc)
        verify(app)
        waitForRendering(app)
        const window = app.Window.window
        const navigator = findChild(app, "rootNavigator")
        NavigationService.pushRequested("ask_ai/MobileAskAiPage.qml", {})
        tryCompare(navigator, "depth", 2)
        tryCompare(navigator, "busy", false)
        const page = navigator.currentItem
        compare(page.objectName, "askAiPage")
        const field = findChild(page, "requestField")
        tryVerify(() => field.activeFocus, 2000, "the request field has the focus")
        keyClick(Qt.Key_H)
        keyClick(Qt.Key_I)
        compare(field.text, "hi")
        keyClick(Qt.Key_Tab)
        compare(field.text, "hi", "Tab typed nothing")
        compare(window.activeFocusItem.objectName, "sendButton")

        const names = Walk.around(tc, window, 40).map(item => item.objectName)
        for (const name of ["askAiClose", "mode_change", "mode_ask", "mode_create", "requestField", "sendButton"])
            verify(names.indexOf(name) >= 0, name + " in " + names.join(", "))
        verify(names.indexOf("askAiClose") < names.indexOf("mode_change"))
        verify(names.indexOf("mode_create") < names.indexOf("requestField"))

        Walk.tabTo(tc, window, Walk.named("mode_ask"), 40, "Ask")
        keyClick(Qt.Key_Return)
        tryCompare(findChild(page, "mode_ask"), "checked", true)
        compare(findChild(page, "mode_change").checked, false)

        keyClick(Qt.Key_Escape)
        tryCompare(navigator, "depth", 1)
    }
}
