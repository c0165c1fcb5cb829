import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The colour sheet of one ticker: 38 round swatches; a tap keeps the colour for the ticker and
// closes the sheet. No swatch is marked as current.
Popup {
    id: sheet
    objectName: "tickerColorSheet"

    property alias ticker: picker.ticker

    TickerColorPicker { id: picker }

    parent: Overlay.overlay
    modal: true
    focus: true
    // Popups do not inherit the root's font: labels read as written.
    font.capitalization: Font.MixedCase
    width: Math.min(parent ? parent.width : 0, 720)
    x: ((parent ? parent.width : 0) - width) / 2
    y: (parent ? parent.height : 0) - height
    padding: 24
    topPadding: 20

    background: Rectangle {
        color: sheet.Material.dialogColor
        radius: 16
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: ColumnLayout {
        spacing: 16
        Label {
            objectName: "tickerColorTitle"
            Layout.fillWidth: true
            text: picker.title
            font.pixelSize: 18
            font.bold: true
        }
        // A grid, not a Flow: its height follows from the number of columns, so the sheet is
        // as tall as all its rows.
        GridLayout {
            Layout.fillWidth: true
            columns: Math.max(1, Math.floor((sheet.availableWidth + columnSpacing) / (40 + columnSpacing)))
            columnSpacing: 12
            rowSpacing: 12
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
