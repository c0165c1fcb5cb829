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
        font.capitalization: Font.MixedCase
        title: "Error"
        property alias text: alertText.text
        Label {
            id: alertText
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

    Component {
        id: requestDialog
        RequestDialog {}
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
        // Pages are named by their place in the module ("settings/MobileSettingsPage.qml").
        function onPushRequested(page, properties) {
            navigator.push(Qt.resolvedUrl("../" + page), properties)
        }
        function onPopRequested() {
            if (navigator.depth > 1)
                navigator.pop()
        }
        function onPopToFirstRequested() {
            navigator.pop(null)
        }
        function onDialogRequested(request, title, text, buttons, hasInput, input, destructive) {
            requestDialog.createObject(root, {
                request: request, title: title, message: text, buttons: buttons,
                hasInput: hasInput, input: input, destructive: destructive
            }).open()
        }
    }

    FocusRing {}

    Component.onCompleted: NavigationService.attachRoot(root)
}
