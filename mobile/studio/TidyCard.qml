import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The offer to remove weight blocks that hold a single block.
Rectangle {
    id: card
    objectName: "tidy-card"
    property int count: 0
    signal tidy()
    signal notNow()

    implicitHeight: column.implicitHeight + 24
    radius: AppTheme.radiusTile
    color: AppTheme.warningContainer
    border.color: AppTheme.warningOutline

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: AppTheme.spacingM }
        spacing: AppTheme.spacingTight
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: card.count + " " + (card.count === 1 ? "block here does" : "blocks here do") + " nothing"
            font.bold: true
            color: AppTheme.warningTitle
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: "They are weight blocks holding a single block, which gets the whole share either way. Removing them keeps what the strategy holds."
            color: AppTheme.onWarningContainer
            wrapMode: Text.Wrap
        }
        Row {
            spacing: AppTheme.spacingS
            Button {
                objectName: "tidyUpButton"
                text: "Tidy up"
                highlighted: true
                onClicked: card.tidy()
            }
            Button {
                objectName: "notNowButton"
                text: "Not now"
                flat: true
                onClicked: card.notNow()
            }
        }
    }
}
