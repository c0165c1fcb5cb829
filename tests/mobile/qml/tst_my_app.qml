import QtQuick
import QtQuick.Controls
import QtTest
import Kestrow

// What the root screen shows for code without a screen: the error popup, the reports page, the
// error dialog and snack bars.
TestCase {
    id: tc
    name: "MyApp"
    when: windowShown
    width: 800
    height: 700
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

    function cleanup() {
        if (NavigationService.snackBarShown)
            NavigationService.dismissSnackBar()
    }

    function test_popup_copies_the_report_and_says_so() {
        const app = makeApp()
        NavigationService.crashPopupRequested("TypeError: boom", "Kestrow error report\nfull text")
        const popup = findChild(app, "crashPopup")
        tryCompare(popup, "opened", true)
        compare(findChild(popup.contentItem, "crashPopupTitle").text, "TypeError: boom")

        mouseClick(findChild(popup.footer, "crashPopupCopy"))
        tryCompare(popup, "visible", false)
        compare(NavigationService.snackBarShown, true)
        compare(NavigationService.snackBarText, "Report copied")
        compare(NavigationService.snackBarSeconds, 4)
        tryCompare(findChild(app, "snackBar"), "opened", true)
    }

    // The lines a label was laid out in, as the texts on them: each line's width is matched to
    // the longest run of the text from where the line starts that is no wider (blanks at its end
    // take no room).
    TextMetrics { id: metrics }
    function laidOutLines(label, widths) {
        metrics.font = label.font
        const text = label.text
        const lines = []
        let at = 0
        for (let i = 0; i < widths.length; ++i) {
            while (text[at] === " ") ++at
            let end = at
            for (let k = at + 1; k <= text.length; ++k) {
                metrics.text = text.slice(at, k).replace(/\s+$/, "")
                if (metrics.advanceWidth > widths[i] + 0.5) break
                end = k
            }
            lines.push(text.slice(at, end))
            at = end
        }
        compare(text.slice(at).trim(), "", label.objectName + " was laid out whole: " + JSON.stringify(lines))
        return lines
    }

    // The error popup breaks its heading, the report's title and its note between words (or
    // after a path's slash), never inside one ("Faile / d"), from the narrowest window up.
    function test_popup_wraps_between_words_data() {
        return [{ tag: "400 px", width: 400 }, { tag: "500 px", width: 500 }, { tag: "1400 px", width: 1400 }]
    }
    function test_popup_wraps_between_words(data) {
        tc.width = data.width
        try {
            const app = makeApp()
            const popup = findChild(app, "crashPopup")
            const names = ["crashPopupHeading", "crashPopupTitle", "crashPopupNote"]
            const labels = names.map(name => findChild(popup.header, name) || findChild(popup.contentItem, name))
            const widths = labels.map(() => [])
            // Each layout reports its lines from the first one again.
            const recorders = labels.map((label, i) => line => {
                if (line.number === 0) widths[i] = []
                widths[i].push(line.implicitWidth)
            })
            labels.forEach((label, i) => label.lineLaidOut.connect(recorders[i]))
            try {
                NavigationService.crashPopupRequested(
                    "Failed to read my_strat_files/Momentum.json because its text could not be decoded",
                    "text")
                tryCompare(popup, "opened", true)
                labels.forEach(label => label.forceLayout())
                let broken = 0
                labels.forEach((label, i) => {
                    const lines = laidOutLines(label, widths[i])
                    compare(lines.length, label.lineCount, label.objectName)
                    broken += lines.length - 1
                    const text = label.text
                    let at = 0
                    for (let n = 0; n + 1 < lines.length; ++n) {
                        at = text.indexOf(lines[n], at) + lines[n].length
                        // A path may break after its slash, as line breaking allows.
                        verify(/[\s\/-]/.test(text[at - 1]) || /\s/.test(text[at]),
                               label.objectName + " breaks inside a word: " + lines.join(" / "))
                    }
                })
                verify(broken > 0, "some text is wrapped at " + data.width + " px")
            } finally {
                labels.forEach((label, i) => label.lineLaidOut.disconnect(recorders[i]))
            }
            popup.close()
        } finally {
            tc.width = 800
        }
    }

    function test_popup_leads_to_all_reports() {
        const app = makeApp()
        NavigationService.crashPopupRequested("TypeError: boom", "text")
        const popup = findChild(app, "crashPopup")
        tryCompare(popup, "opened", true)
        mouseClick(findChild(popup.footer, "crashPopupAllReports"))
        tryCompare(popup, "visible", false)
        const navigator = findChild(app, "rootNavigator")
        tryCompare(navigator, "depth", 2)
        compare(navigator.currentItem.objectName, "crashReportsPage")
    }

    function test_alert_dialog_shows_the_text_under_error() {
        const app = makeApp()
        NavigationService.alertDialogRequested("The file could not be saved")
        const dialog = findChild(app, "alertDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Error")
        compare(dialog.text, "The file could not be saved")
    }

    Component {
        id: sheetComponent
        BottomSheet {
            fitContent: true
            contentHeightWanted: 120
            Button { anchors.bottom: parent.bottom; text: "Change" }
        }
    }

    // The sheet's buttons stand on the window's bottom edge: the bar stands above the sheet,
    // over its dim, and its buttons still take presses.
    function test_snack_bar_stands_clear_of_an_open_sheet() {
        const app = makeApp()
        const bar = findChild(app, "snackBar")
        CrashReports.copyReport("x")
        tryCompare(bar, "opened", true)
        const alone = bar.y
        const sheet = createTemporaryObject(sheetComponent, app)
        sheet.open()
        tryCompare(sheet, "opened", true)
        verify(bar.y + bar.height <= sheet.y, `bar ends at ${bar.y + bar.height}, sheet starts at ${sheet.y}`)
        verify(bar.y < alone)
        mouseClick(findChild(bar.contentItem, "snackBarClose"))
        compare(NavigationService.snackBarShown, false)
        verify(sheet.opened)
        sheet.close()
        tryCompare(sheet, "visible", false)
        CrashReports.copyReport("y")
        tryCompare(bar, "opened", true)
        compare(bar.y, alone)
    }

    function test_snack_bar_close_button_shows_the_next_one() {
        const app = makeApp()
        CrashReports.copyReport("x")
        CrashReports.copyReport("y")
        const bar = findChild(app, "snackBar")
        tryCompare(bar, "opened", true)
        compare(NavigationService.snackBarText, "Report copied")
        mouseClick(findChild(bar.contentItem, "snackBarClose"))
        // The second confirmation was queued behind the first.
        compare(NavigationService.snackBarShown, true)
        mouseClick(findChild(bar.contentItem, "snackBarClose"))
        compare(NavigationService.snackBarShown, false)
        tryCompare(bar, "visible", false)
    }

    // Every button of the scene and its popups, however deep.
    function buttonsUnder(item, found) {
        // instanceof does not see the style's button types as buttons.
        if (typeof item.clicked === "function" && item.font !== undefined && item.text !== undefined)
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            buttonsUnder(item.children[i], found)
        // A list's rows sit in its content item, which is not among its children.
        if (item instanceof Flickable)
            buttonsUnder(item.contentItem, found)
        return found
    }

    function test_labels_read_as_written() {
        const app = makeApp()
        NavigationService.crashPopupRequested("TypeError: boom", "text")
        const popup = findChild(app, "crashPopup")
        tryCompare(popup, "opened", true)
        const buttons = buttonsUnder(popup.contentItem.parent, buttonsUnder(app, []))
        const texts = buttons.map(b => b.text)
        verify(texts.indexOf("Copy report") >= 0 && texts.indexOf("All reports") >= 0, texts)
        for (const button of buttons)
            compare(button.font.capitalization, Font.MixedCase, button.text)
    }

    function test_keyboard_focus_is_ringed_and_a_click_hides_the_ring() {
        const app = makeApp()
        const ring = findChild(app.Overlay.overlay, "focusRing")
        verify(ring)
        compare(ring.visible, false)

        keyClick(Qt.Key_Tab)
        const focused = app.Window.activeFocusItem
        verify(focused && focused.visualFocus, "Tab reaches a control")
        tryCompare(ring, "visible", true)
        const box = focused.mapToItem(ring.parent, 0, 0, focused.width, focused.height)
        // Around the control, inside the window even where the control touches its edge.
        verify(ring.x <= box.x && ring.y < box.y, "the ring starts outside the control")
        verify(ring.x + ring.width > box.x + box.width && ring.y + ring.height > box.y + box.height,
               "the ring ends outside the control")
        verify(ring.x >= 0 && ring.y >= 0)

        // The next control gets the ring.
        keyClick(Qt.Key_Tab)
        const next = app.Window.activeFocusItem
        verify(next !== focused)
        const nextBox = next.mapToItem(ring.parent, 0, 0, next.width, next.height)
        tryVerify(() => ring.y < nextBox.y && ring.y + ring.height > nextBox.y + nextBox.height)

        mouseClick(findChild(app, "rail_library"))
        compare(MobileNav.index, 2, "the ring lets clicks through")
        tryCompare(ring, "visible", false)
    }

    Component {
        id: lateRingComponent
        Item {
            anchors.fill: parent
            Button { text: "First" }
            FocusRing {}
        }
    }

    // The root screen is made before it is put in its window: its ring still finds the overlay.
    function test_a_ring_made_before_its_window_still_rings() {
        const scene = lateRingComponent.createObject(null)
        scene.parent = tc
        const ring = findChild(tc.Overlay.overlay, "focusRing")
        verify(ring, "the ring is in the overlay")
        keyClick(Qt.Key_Tab)
        tryCompare(ring, "visible", true)
        verify(ring.width > 0 && ring.height > 0)
        scene.destroy()
    }

    // Dialogs asked for by C++ flows answer once, with the button pressed or as closed.
    function test_dialog_answers_the_button_pressed_data() {
        return [
            { tag: "main button", press: "Discard", button: "Discard" },
            { tag: "other button", press: "Cancel", button: "Cancel" },
            { tag: "closed with Escape", press: "", keys: [Qt.Key_Escape], button: "" },
            // The filled button is the default; Return presses whichever button has focus.
            { tag: "Return", press: "", keys: [Qt.Key_Return], button: "Discard" },
            { tag: "Enter", press: "", keys: [Qt.Key_Enter], button: "Discard" },
            { tag: "Shift+Tab, Return", press: "", keys: [Qt.Key_Backtab, Qt.Key_Return], button: "Cancel" },
        ]
    }
    function test_dialog_answers_the_button_pressed(data) {
        const app = makeApp()
        const before = navigationProbe.answers
        navigationProbe.askDialog("Discard unsaved changes?", "", ["Cancel", "Discard"], false, "")
        const dialog = findChild(app, "requestDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Discard unsaved changes?")
        if (data.press === "") {
            for (const key of data.keys)
                keyClick(key)
        } else {
            const button = findChild(dialog.footer, "requestDialogButton_" + data.press)
            verify(button)
            compare(button.text, data.press) // as written, not in capitals
            mouseClick(button)
        }
        tryCompare(dialog, "visible", false)
        compare(navigationProbe.answers, before + 1)
        compare(navigationProbe.button, data.button)
    }

    // A flow that asks a second question from the first one's answer sees it stay open.
    function test_question_asked_from_an_answer_stays_open() {
        const app = makeApp()
        const dialog = findChild(app, "requestDialog")
        let shownAtAnswer
        const askAgain = function() {
            navigationProbe.answered.disconnect(askAgain)
            shownAtAnswer = dialog.visible
            navigationProbe.askDialog("Discard unsaved changes?", "", ["Cancel", "Discard"], false, "")
        }
        navigationProbe.answered.connect(askAgain)
        navigationProbe.askDialog("New strategy", "", ["Cancel", "OK"], true, "Name")
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.footer, "requestDialogButton_OK"))
        tryCompare(dialog, "title", "Discard unsaved changes?")
        tryCompare(dialog, "opened", true)
        // The answer comes once the first question is wholly gone, so nothing of its closing is
        // left to close the second one.
        compare(shownAtAnswer, false)
        mouseClick(findChild(dialog.footer, "requestDialogButton_Discard"))
        tryCompare(dialog, "visible", false)
        compare(navigationProbe.button, "Discard")
    }

    function test_dialog_with_a_field_returns_the_typed_text() {
        const app = makeApp()
        const before = navigationProbe.answers
        navigationProbe.askDialog("Rename", "", ["Cancel", "OK"], true, "Old")
        const dialog = findChild(app, "requestDialog")
        tryCompare(dialog, "opened", true)
        const field = findChild(dialog, "requestDialogField")
        compare(field.text, "Old")
        field.selectAll()
        keyClick(Qt.Key_N)
        keyClick(Qt.Key_E)
        keyClick(Qt.Key_W)
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        compare(navigationProbe.answers, before + 1)
        compare(navigationProbe.button, "OK")
        compare(navigationProbe.text, "new")
    }

    function test_pages_are_pushed_and_popped_by_request() {
        const app = makeApp()
        const navigator = findChild(app, "rootNavigator")
        NavigationService.pushRequested("common/CrashReportsPage.qml", {})
        tryCompare(navigator, "depth", 2)
        NavigationService.pushRequested("common/CrashReportsPage.qml", {})
        tryCompare(navigator, "depth", 3)
        NavigationService.popRequested()
        tryCompare(navigator, "depth", 2)
        NavigationService.pushRequested("common/CrashReportsPage.qml", {})
        tryCompare(navigator, "depth", 3)
        NavigationService.popToFirstRequested()
        tryCompare(navigator, "depth", 1)
        NavigationService.popRequested() // nothing above the shell: stays
        compare(navigator.depth, 1)
    }

    // Escape closes what is on top: the popup, then the page under it, and leaves the shell.
    function test_escape_closes_the_top_most_first() {
        const app = makeApp()
        const navigator = findChild(app, "rootNavigator")
        NavigationService.pushRequested("common/CrashReportsPage.qml", {})
        tryCompare(navigator, "depth", 2)
        NavigationService.crashPopupRequested("TypeError: boom", "text")
        const popup = findChild(app, "crashPopup")
        tryCompare(popup, "opened", true)

        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        compare(navigator.depth, 2, "the page under the popup stays")
        keyClick(Qt.Key_Escape)
        tryCompare(navigator, "depth", 1)
        keyClick(Qt.Key_Escape)
        compare(navigator.depth, 1, "nothing closes the shell")
        compare(findChild(app, "backShortcut").enabled, false)
    }
}
