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
        text: menu.label
        font.pixelSize: AppTheme.fontLabel
        opacity: 0.7
    }
    ComboBox {
        objectName: "indicator_" + menu.key
        Layout.fillWidth: true
        model: menu.draft.indicators
        textRole: "label"
        valueRole: "key"
        currentIndex: menu.draft.indicatorIndex[menu.key]
        displayText: currentIndex < 0 ? "" : currentText
        onActivated: index => menu.draft.setValue(menu.key, model[index].key)
    }
}
