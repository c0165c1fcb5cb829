import QtQuick
import QtQuick.Controls
import QtTest
import Kestrow

// The part editor in the real scene: ticker chips changed and submitted, and a refused number
// that keeps the sheet open with the handler's text.
TestCase {
    id: tc
    name: "PartEditor"
    when: windowShown
    width: 500
    height: 800
    visible: true

    Component {
        id: appComponent
        MyApp { anchors.fill: parent }
    }

    function makeApp(strategy) {
        const app = createTemporaryObject(appComponent, tc)
        verify(app)
        waitForRendering(app)
        treeProbe.setTree(JSON.stringify(strategy))
        return app
    }

    function init() {
        failOnWarning(/.?/)
    }

    function openEditor(app, editable) {
        treeProbe.openPartEditor(editable, "Change")
        let sheet = null
        tryVerify(() => (sheet = findChild(app, "partEditorSheet")) !== null && sheet.opened)
        return sheet
    }

    function test_removing_a_ticker_chip_and_changing() {
        const app = makeApp({step: "root", children: [{step: "asset", ticker: "SPY"},
                                                      {step: "asset", ticker: "QQQ"}]})
        const sheet = openEditor(app, 0)
        compare(findChild(sheet.contentItem, "partEditorTitle").text, "Tickers")
        const submit = findChild(sheet.contentItem, "partEditorSubmit")
        compare(submit.text, "Change")
        compare(submit.enabled, false)
        mouseClick(findChild(sheet.contentItem, "removeTicker_QQQ"))
        tryCompare(submit, "enabled", true)
        mouseClick(submit)
        tryVerify(() => findChild(app, "partEditorSheet") === null)
        const children = JSON.parse(treeProbe.tree()).children
        compare(children.length, 1)
        compare(children[0].ticker, "SPY")
    }

    function test_a_refusal_keeps_the_sheet_and_the_text() {
        const app = makeApp({step: "root", children: [{step: "wt-inverse-vol", "window-days": "20",
            children: [{step: "asset", ticker: "SPY"}, {step: "asset", ticker: "TLT"}]}]})
        const sheet = openEditor(app, 1)
        compare(findChild(sheet.contentItem, "partEditorTitle").text, "Days to look back")
        const field = findChild(sheet.contentItem, "partEditorField")
        compare(field.text, "20")
        compare(findChild(sheet.contentItem, "partEditorSlider").visible, true)
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_0)
        compare(findChild(sheet.contentItem, "partEditorSlider").visible, false)
        keyClick(Qt.Key_Return)
        tryCompare(findChild(sheet.contentItem, "partEditorError"), "text", "enter a whole number of 1 or more")
        compare(sheet.opened, true)
        compare(field.text, "0")
        mouseClick(findChild(sheet.contentItem, "partEditorCancel"))
        tryVerify(() => findChild(app, "partEditorSheet") === null)
        compare(JSON.parse(treeProbe.tree()).children[0]["window-days"], "20")
    }

    function cleanup() {
        tc.width = 500
        tc.height = 800
    }

    function test_add_ticker_chip_and_the_number_slider_data() {
        return [{tag: "wide", width: 1400, height: 870}, {tag: "narrow", width: 500, height: 800}]
    }

    // "Add ticker" sits among the ticker chips as one of them; the number's slider shows its value.
    function test_add_ticker_chip_and_the_number_slider(data) {
        tc.width = data.width
        tc.height = data.height
        const app = makeApp({step: "root", children: [{step: "wt-inverse-vol", "window-days": "20",
            children: [{step: "asset", ticker: "SPY"}, {step: "asset", ticker: "TLT"}]}]})
        let sheet = openEditor(app, 0)
        const chip = findChild(sheet.contentItem, "tickerChip_TLT")
        const add = findChild(sheet.contentItem, "addTicker")
        waitForRendering(app)
        compare(add.height, chip.height)
        compare(add.background.radius, chip.radius)
        compare(add.background.border.color, chip.border.color)
        compare(add.mapToItem(null, 0, 0).y, chip.mapToItem(null, 0, 0).y)
        mouseClick(findChild(sheet.contentItem, "partEditorCancel"))
        tryVerify(() => findChild(app, "partEditorSheet") === null)

        sheet = openEditor(app, 1)
        const slider = findChild(sheet.contentItem, "partEditorSlider")
        const field = findChild(sheet.contentItem, "partEditorField")
        waitForRendering(app)
        const handle = slider.handle
        mousePress(handle, handle.width / 2, handle.height / 2)
        const label = findChild(slider, "valueSliderLabel")
        tryCompare(label, "opened", true)
        compare(label.text, "20")
        mouseMove(slider, slider.leftPadding + slider.availableWidth, handle.y + handle.height / 2)
        tryCompare(field, "text", "30")
        compare(label.text, "30")
        mouseRelease(slider, slider.leftPadding + slider.availableWidth, handle.y + handle.height / 2)
    }
}
