import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Kestrow

// The ticker search as a picker page on the root navigator, and the colour sheet opened over
// the current page.
TestCase {
    id: tc
    name: "TickerPickers"
    when: windowShown
    width: 500
    height: 800
    visible: true

    Component {
        id: appComponent
        MyApp { anchors.fill: parent }
    }

    function makeApp() {
        const app = createTemporaryObject(appComponent, tc)
        verify(app)
        waitForRendering(app)
        return app
    }

    function init() {
        failOnWarning(/.?/)
    }

    function openSearch(app, properties) {
        navigationProbe.pick("editors/TickerSearchPage.qml", properties)
        const navigator = findChild(app, "rootNavigator")
        tryCompare(navigator, "depth", 2)
        const page = navigator.currentItem
        compare(page.objectName, "tickerSearchPage")
        tryCompare(navigator, "busy", false)
        return page
    }

    function test_typing_lists_matches_and_a_tap_answers_with_the_ticker() {
        const app = makeApp()
        const before = navigationProbe.answers
        const page = openSearch(app, {title: "Add an asset"})
        compare(page.title, "Add an asset")
        // The light bar of the other pushed pages, not the primary colour.
        verify(Qt.colorEqual(page.header.background.color, page.Material.backgroundColor),
               "bar " + page.header.background.color + ", page " + page.Material.backgroundColor)
        const field = findChild(page, "tickerSearchField")
        tryCompare(field, "activeFocus", true)
        compare(findChild(page, "tickerSearchMessage").text,
                "Type a ticker such as SPY or a name such as Apple")

        keyClick(Qt.Key_Q); keyClick(Qt.Key_Q); keyClick(Qt.Key_Q)
        const list = findChild(page, "tickerSearchList")
        tryVerify(() => list.visible && list.count > 0)
        tryVerify(() => findChild(list.contentItem, "tickerMatch_QQQ") !== null)
        const row = findChild(list.contentItem, "tickerMatch_QQQ")
        mouseClick(row)
        tryCompare(navigationProbe, "answers", before + 1)
        compare(navigationProbe.picked, "QQQ")
        tryCompare(findChild(app, "rootNavigator"), "depth", 1)
    }

    function test_enter_picks_only_a_known_ticker_and_close_answers_nothing() {
        const app = makeApp()
        const before = navigationProbe.answers
        const page = openSearch(app, {})
        compare(page.title, "Find a ticker")
        const field = findChild(page, "tickerSearchField")
        tryCompare(field, "activeFocus", true)
        field.text = "apple"
        keyClick(Qt.Key_Return)
        compare(navigationProbe.answers, before)
        compare(findChild(app, "rootNavigator").depth, 2)

        field.text = "zzzzqq"
        compare(findChild(page, "tickerSearchMessage").text, "“ZZZZQQ” isn’t a symbol Kestrow knows")

        mouseClick(findChild(page, "tickerSearchClose"))
        tryCompare(navigationProbe, "answers", before + 1)
        compare(navigationProbe.picked, undefined)
        tryCompare(findChild(app, "rootNavigator"), "depth", 1)
    }

    function test_a_swatch_becomes_the_tickers_colour() {
        const app = makeApp()
        NavigationService.pushRequested("editors/TickerColorSheet.qml", {ticker: "spy"})
        const sheet = findChild(app, "tickerColorSheet")
        verify(sheet)
        tryCompare(sheet, "opened", true)
        compare(findChild(sheet.contentItem, "tickerColorTitle").text, "Color for SPY")
        const swatch = findChild(sheet.contentItem, "swatch_20")
        verify(swatch)
        mouseClick(swatch)
        tryVerify(() => findChild(app, "tickerColorSheet") === null)
        // The first Material shade after the 20 palette colours: red 700.
        compare(Counter.color_for_symbol("SPY"), "#d32f2f")
    }
}
