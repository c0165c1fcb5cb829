import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The colour sheet of one ticker: 38 round swatches; a tap keeps the colour for the ticker and
// closes the sheet. No swatch is marked as current.
BottomSheet {
    id: sheet
    objectName: "tickerColorSheet"

    property alias ticker: picker.ticker

    TickerColorPicker { id: picker }

    fitContent: true
    contentHeightWanted: column.implicitHeight + 24

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: AppTheme.spacingXl; topMargin: 0 }
        spacing: AppTheme.spacingL
        Label {
            textFormat: Text.PlainText
            objectName: "tickerColorTitle"
            Layout.fillWidth: true
            text: picker.title
            font.pixelSize: AppTheme.fontTitle
            font.bold: true
        }
        // A grid, not a Flow: its height follows from the number of columns, so the sheet is
        // as tall as all its rows.
        GridLayout {
            Layout.fillWidth: true
            columns: Math.max(1, Math.floor((column.width + columnSpacing) / (40 + columnSpacing)))
            columnSpacing: AppTheme.spacingM
            rowSpacing: AppTheme.spacingM
            Repeater {
                model: picker.swatches
                delegate: AbstractButton {
                    required property int index
                    required property color modelData
                    objectName: "swatch_" + index
                    implicitWidth: 40
                    implicitHeight: 40
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: "Color " + (index + 1)
                    background: Rectangle {
                        radius: width / 2
                        color: parent.modelData
                        border.width: parent.visualFocus ? 3 : 0
                        border.color: sheet.Material.foreground
                    }
                    onClicked: {
                        picker.choose(index)
                        sheet.close()
                    }
                }
            }
        }
    }
}
