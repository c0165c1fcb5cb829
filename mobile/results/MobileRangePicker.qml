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
        anchors { left: presets.right; leftMargin: 6; verticalCenter: parent.verticalCenter }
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
            radius: 18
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
        // Popups do not take the root's font: labels as written.
        font.capitalization: Font.MixedCase
        title: "Backtest period"
        width: Math.min(360, (parent ? parent.width : 360) - 32)

        readonly property string pattern: "MMM d, yyyy"
        readonly property var enUS: Qt.locale("en_US")
        function parsed(text) {
            const day = Date.fromLocaleString(enUS, text.trim(), pattern)
            return isNaN(day.getTime()) ? null : day
        }
        function inside(day) {
            return day !== null && day >= picker.view.earliestDay && day <= picker.view.today
        }
        readonly property var startDay: parsed(startField.text)
        readonly property var endDay: parsed(endField.text)
        readonly property bool valid: inside(startDay) && inside(endDay) && startDay <= endDay

        function openWith(start, end) {
            startField.text = start.toLocaleDateString(enUS, pattern)
            endField.text = end.toLocaleDateString(enUS, pattern)
            open()
        }

        ColumnLayout {
            width: dates.availableWidth
            spacing: 8
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: AppTheme.fontLabel
                color: Material.hintTextColor
                text: "From " + picker.view.earliestDay.toLocaleDateString(dates.enUS, dates.pattern) +
                      " to today"
            }
            TextField {
                id: startField
                objectName: "startDay"
                Layout.fillWidth: true
                placeholderText: "Start"
            }
            TextField {
                id: endField
                objectName: "endDay"
                Layout.fillWidth: true
                placeholderText: "End"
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
        onAccepted: picker.view.setCustomRange(startDay, endDay)
    }
}
