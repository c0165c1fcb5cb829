import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// An amber note: a warning triangle and a text that wraps under itself.
Rectangle {
    id: note
    property alias text: label.text

    implicitHeight: Math.max(label.implicitHeight, icon.height) + 24
    radius: AppTheme.radiusTile
    color: AppTheme.warningContainer
    border.color: AppTheme.warningOutline

    Image {
        id: icon
        x: 12
        y: 12 + Math.max(0, (label.font.pixelSize * 1.3 - height) / 2)
        width: 18
        height: 18
        sourceSize: Qt.size(36, 36)
        source: "icons/warning.svg"
    }
    Label {
        id: label
        textFormat: Text.PlainText
        anchors { left: icon.right; leftMargin: AppTheme.spacingSnug; right: parent.right; rightMargin: AppTheme.spacingM; top: parent.top; topMargin: AppTheme.spacingM }
        wrapMode: Text.Wrap
        color: AppTheme.onWarningContainer
    }
}
