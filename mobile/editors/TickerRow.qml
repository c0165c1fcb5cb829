import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The ticker of a condition side: its colour, ticker and name, or "Choose a ticker"; a tap
// opens the ticker search.
ColumnLayout {
    id: row
    required property var draft
    required property string key
    // Asks for the ticker search; the sheet that holds the row steps aside for it.
    signal pickRequested(string key)

    readonly property var ticker: draft.tickers[key]

    spacing: 0
    ItemDelegate {
        objectName: "tickerRow_" + row.key
        Layout.fillWidth: true
        leftPadding: 0
        rightPadding: 0
        onClicked: row.pickRequested(row.key)
        contentItem: RowLayout {
            spacing: AppTheme.spacingM
            Label {
                text: "Of"
                Layout.preferredWidth: 40
            }
            Rectangle {
                visible: row.ticker.known
                width: 12
                height: 12
                radius: AppTheme.radiusTag
                color: row.ticker.known ? row.ticker.colour : "transparent"
            }
            Label {
                textFormat: Text.PlainText
                objectName: "tickerRowText_" + row.key
                Layout.fillWidth: true
                text: row.ticker.text
                elide: Text.ElideRight
                maximumLineCount: 1
                opacity: row.ticker.known ? 1 : 0.7
            }
            Image {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                sourceSize: Qt.size(48, 48)
                source: "icons/search.svg"
            }
        }
    }
    Label {
        visible: row.ticker.unknown
        text: "Unknown ticker"
        color: AppTheme.error
        font.pixelSize: AppTheme.fontLabel
    }
}
