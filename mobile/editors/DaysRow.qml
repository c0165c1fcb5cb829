import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A number of days: minus and plus, and the count itself, which asks for a number.
RowLayout {
    id: row
    required property var draft
    required property string key
    required property string label

    readonly property int count: draft.days[key]

    spacing: AppTheme.spacingXs
    Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: row.label
    }
    IconButton {
        objectName: "fewerDays_" + row.key
        icon.source: "icons/minus.svg"
        enabled: row.count > 1
        tip: "Fewer days"
        onClicked: row.draft.stepDays(row.key, -1)
        Accessible.name: ToolTip.text
    }
    Button {
        objectName: "days_" + row.key
        flat: true
        text: row.draft.dayTexts[row.key]
        onClicked: row.draft.askDays(row.key, row.label)
    }
    IconButton {
        objectName: "moreDays_" + row.key
        icon.source: "icons/plus.svg"
        tip: "More days"
        onClicked: row.draft.stepDays(row.key, 1)
        Accessible.name: ToolTip.text
    }
}
