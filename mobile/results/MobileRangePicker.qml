import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The back-test period: the presets and a button for dates of one's own.
Item {
    id: picker
    objectName: "rangePicker"

    required property ResultsView view
    readonly property var keys: ["3M", "1Y", "3Y", "5Y", "Max"]

    implicitHeight: 48

    Segmented {
        id: presets
        objectName: "rangePresets"
        anchors.verticalCenter: parent.verticalCenter
        options: picker.keys
        selected: picker.keys.indexOf(picker.view.rangeKey)
        onChosen: index => picker.view.chooseRange(picker.keys[index])
    }

    ToolButton {
        id: custom
        objectName: "customDates"
        anchors { left: presets.right; leftMargin: AppTheme.spacingTight; verticalCenter: parent.verticalCenter }
        icon.source: "icons/date_range.svg"
        icon.color: picker.view.rangeKey === "" ? Material.accentColor : Material.foreground
        display: AbstractButton.IconOnly
        checkable: false
        Accessible.name: ToolTip.text
        ToolTip.visible: hovered
        ToolTip.delay: 500
        ToolTip.text: picker.view.customTooltip
        background: Rectangle {
            implicitWidth: 36
            implicitHeight: 36
            radius: AppTheme.radiusPill
            color: picker.view.rangeKey === "" ? AppTheme.primarySelected
                                               : custom.hovered ? AppTheme.overlayHover : "transparent"
        }
        onClicked: dates.openWith(picker.view.rangeStart, picker.view.rangeEnd)
    }

    Dialog {
        id: dates
        objectName: "datesDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        // Popups do not take the root's font: labels as written.
        font.capitalization: Font.MixedCase
        title: "Backtest period"
        width: Math.min(360, (parent ? parent.width : 360) - 32)

        readonly property string pattern: "MMM d, yyyy"
        readonly property var enUS: Qt.locale("en_US")
        readonly property string startProblem: picker.view.typedDayProblem(startField.text)
        readonly property string endProblem: picker.view.typedEndProblem(startField.text, endField.text)
        readonly property bool valid: startProblem === "" && endProblem === ""

        // Return in either field saves, when the dates can be saved.
        function saveTyped() {
            if (valid) accept()
        }

        function openWith(start, end) {
            startField.text = start.toLocaleDateString(enUS, pattern)
            endField.text = end.toLocaleDateString(enUS, pattern)
            open()
            startField.forceActiveFocus()
        }

        ColumnLayout {
            width: dates.availableWidth
            spacing: AppTheme.spacingS
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: AppTheme.fontLabel
                color: Material.hintTextColor
                text: "From " + picker.view.earliestDay.toLocaleDateString(dates.enUS, dates.pattern) +
                      " to today"
            }
            Label {
                text: "Start"
                font.pixelSize: AppTheme.fontLabel
            }
            TextField {
                id: startField
                objectName: "startDay"
                Layout.fillWidth: true
                placeholderText: "Mar 5, 2020"
                Accessible.name: "Start"
                onAccepted: dates.saveTyped()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "startProblem"
                Layout.fillWidth: true
                visible: text !== ""
                text: dates.startProblem
                wrapMode: Text.Wrap
                font.pixelSize: AppTheme.fontLabel
                color: AppTheme.error
            }
            Label {
                text: "End"
                font.pixelSize: AppTheme.fontLabel
            }
            TextField {
                id: endField
                objectName: "endDay"
                Layout.fillWidth: true
                placeholderText: "Mar 5, 2024"
                Accessible.name: "End"
                onAccepted: dates.saveTyped()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "endProblem"
                Layout.fillWidth: true
                visible: text !== ""
                text: dates.endProblem
                wrapMode: Text.Wrap
                font.pixelSize: AppTheme.fontLabel
                color: AppTheme.error
            }
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "datesSave"
                text: "Save"
                flat: true
                enabled: dates.valid
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: picker.view.setCustomRange(picker.view.typedDay(startField.text),
                                               picker.view.typedDay(endField.text))
    }
}
