import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// An error in the theme's error colours, its icon at the top of the text.
Rectangle {
    id: card
    property string text
    implicitHeight: row.implicitHeight + 24
    radius: AppTheme.radiusM
    color: AppTheme.errorContainer
    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: AppTheme.spacingM }
        spacing: AppTheme.spacingSnug
        Icon { glyph: "error_outline"; color: AppTheme.errorEmphasis; Layout.alignment: Qt.AlignTop }
        Label {
            textFormat: Text.PlainText
            objectName: "errorCardText"
            Layout.fillWidth: true
            text: card.text
            color: AppTheme.onErrorContainer
            wrapMode: Text.Wrap
        }
    }
}
