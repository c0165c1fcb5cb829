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
}
