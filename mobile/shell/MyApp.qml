import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// The root screen: the root navigator with the shell as its home, and the hosts of what code
// without a screen shows through NavigationService (snack bars, the error dialog, the error
// popup, the reports page).
Control {
    id: root
    objectName: "myApp"

    // Labels read as written: Material would put every button, tab and tool bar in capitals.
    // Controls below take this from their parent; popups, which do not, set it themselves.
    font.capitalization: Font.MixedCase

    Material.theme: AppTheme.app.dark ? Material.Dark : Material.Light
    Material.primary: AppTheme.app.primary
    Material.accent: AppTheme.app.accent

    Rectangle {
        anchors.fill: parent
        color: root.Material.backgroundColor
    }

    StackView {
        id: navigator
        objectName: "rootNavigator"
        anchors.fill: parent
        initialItem: AdaptiveHome {}
    }

    SnackBarHost {
        bottomOffset: root.width < 600 ? 88 : 16
    }

    Dialog {
        id: alertDialog
        objectName: "alertDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 400)
        modal: true
        focus: true
        font.capitalization: Font.MixedCase
        title: "Error"
        property alias text: alertText.text
        Label {
            id: alertText
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.Wrap
        }
        standardButtons: Dialog.Ok
    }

    CrashPopup {
        id: crashPopup
        onAllReportsRequested: CrashReports.showReports()
        onClosed: NavigationService.crashPopupClosed()
    }

    Component {
        id: reportsPage
        CrashReportsPage {}
    }

    RequestDialog {
        id: requestDialog
    }

    // A page of the module by its path below the module's root ("studio/Page.qml").
    function pageUrl(page) {
        return Qt.resolvedUrl("../" + page)
    }
    // A sheet ("editors/TickerColorSheet.qml", a popup) opens over the current page instead of
    // replacing it, and is gone once closed.
    function openSheet(page, properties) {
        const component = Qt.createComponent(root.pageUrl(page))
        if (component.status !== Component.Ready) {
            console.error(component.errorString())
            return
        }
        const sheet = component.createObject(root, properties)
        // A sheet that only stepped aside (for a picker page) comes back; one closed by the
        // root screen going away is destroyed with it.
        sheet.closed.connect(() => {
            if (root && !root.closing && sheet.steppedAside !== true) sheet.destroy()
        })
        sheet.open()
    }
    // A picker page that goes without a choice answers as closed.
    function answerPickerOnTop() {
        const top = navigator.currentItem
        if (top && top.pickerRequest !== undefined)
            NavigationService.answerPicker(top.pickerRequest, undefined)
    }

    Connections {
        target: NavigationService
        function onAlertDialogRequested(text) {
            alertDialog.text = text
            alertDialog.open()
        }
        function onCrashPopupRequested(title, reportText) {
            crashPopup.reportTitle = title
            crashPopup.reportText = reportText
            crashPopup.open()
        }
        function onCrashReportsPageRequested() {
            navigator.push(reportsPage)
        }
        function onPushRequested(page, properties) {
            if (page.endsWith("Sheet.qml"))
                root.openSheet(page, properties)
            else
                navigator.push(root.pageUrl(page), properties)
        }
        function onPopRequested() {
            if (navigator.depth < 2) return
            root.answerPickerOnTop()
            navigator.pop()
        }
        function onPopToFirstRequested() {
            requestDialog.close()
            while (navigator.depth > 1) {
                root.answerPickerOnTop()
                navigator.pop(null)
            }
        }
        function onDialogRequested(request, title, text, buttons, hasInput, input, destructive) {
            requestDialog.ask(request, title, text, buttons, hasInput, input, destructive)
        }
        function onPickerRequested(request, page, properties) {
            const withRequest = Object.assign({}, properties)
            withRequest.pickerRequest = request
            navigator.push(root.pageUrl(page), withRequest)
        }
    }

    // Escape closes the top-most thing: an open popup, sheet or dialog closes itself first (each
    // takes the key while it has focus); with none open it goes back from a pushed page.
    Shortcut {
        objectName: "backShortcut"
        sequences: [StandardKey.Cancel]
        enabled: navigator.depth > 1
        onActivated: {
            root.answerPickerOnTop()
            navigator.pop()
        }
    }

    KeyboardNavigator {}

    // The root screen's overlay: the ring's own is asked for before the ring is in the window,
    // and it would stay without one (and never show) when this screen is the view's root.
    FocusRing { parent: root.Overlay.overlay }

    property bool closing: false
    Component.onCompleted: {
        NavigationService.attachRoot(root)
        // Every attached tool tip shares this one; the style's label would guess rich text, and
        // tips show tickers and names from strategy files.
        ToolTip.toolTip.contentItem.textFormat = Text.PlainText
    }
    Component.onDestruction: closing = true
}
