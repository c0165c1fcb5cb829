import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The indicators by name; the key of the one chosen is stored.
ColumnLayout {
    id: menu
    required property var draft
    required property string key
    required property string label

    spacing: 0
    Label {
        textFormat: Text.PlainText
        text: menu.label
        font.pixelSize: AppTheme.fontLabel
        opacity: 0.7
    }
    ComboBox {
        id: combo
        objectName: "indicator_" + menu.key
        Layout.fillWidth: true
        model: menu.draft.indicators
        textRole: "label"
        valueRole: "key"
        currentIndex: menu.draft.indicatorIndex[menu.key]
        displayText: currentIndex < 0 ? "" : currentText
        onActivated: index => menu.draft.setValue(menu.key, model[index].key)

        // Type-ahead: the letters typed within a second choose the first indicator they begin
        // ("rel" is Relative strength index), instead of a jump per first letter. While the list
        // is open they move its highlight, which Return then chooses as a click would.
        property string typed: ""
        Timer { id: typedReset; interval: 1000; onTriggered: combo.typed = "" }
        function typeAhead(event) {
            if (event.text.length !== 1 || event.text.trim().length === 0 && combo.typed.length === 0)
                return
            const next = combo.typed + event.text
            const found = menu.draft.indicatorTyped(next)
            typedReset.restart()
            event.accepted = true
            if (found < 0)
                return
            combo.typed = next
            if (!combo.popup.visible) {
                menu.draft.setValue(menu.key, combo.model[found].key)
                return
            }
            for (let step = 0; step < combo.count && combo.highlightedIndex !== found; ++step) {
                if (combo.highlightedIndex < found) combo.incrementCurrentIndex()
                else combo.decrementCurrentIndex()
            }
        }
        Keys.onPressed: event => typeAhead(event)
    }
}
