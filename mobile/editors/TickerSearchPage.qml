import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The full-screen ticker search. It is a picker: it answers the request it was pushed for with
// the chosen ticker, and leaving it by the close control answers as closed.
Page {
    id: page
    objectName: "tickerSearchPage"
    title: "Find a ticker"

    property int pickerRequest: -1

    function choose(ticker) {
        NavigationService.answerPicker(page.pickerRequest, ticker)
        NavigationService.pop()
    }

    TickerSearch {
        id: search
        query: field.text
    }

    header: ToolBar {
        Material.background: page.Material.backgroundColor
        Material.foreground: page.Material.foreground
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "tickerSearchClose"
                icon.source: "icons/close.svg"
                tip: "Close"
                onClicked: NavigationService.pop()
                Accessible.name: ToolTip.text
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: page.title
                font.pixelSize: AppTheme.fontTitleLarge
                elide: Text.ElideRight
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TextField {
            id: field
            objectName: "tickerSearchField"
            Layout.fillWidth: true
            Layout.margins: AppTheme.spacingL
            leftPadding: searchIcon.x + searchIcon.width + AppTheme.spacingS
            placeholderText: "Ticker or company name"
            inputMethodHints: Qt.ImhNoPredictiveText
            focus: true
            Component.onCompleted: forceActiveFocus()
            onAccepted: {
                const ticker = search.submit(text)
                if (ticker.length > 0) page.choose(ticker)
            }
            Image {
                id: searchIcon
                anchors { left: parent.left; leftMargin: AppTheme.spacingS; verticalCenter: parent.verticalCenter }
                width: 24
                height: 24
                sourceSize: Qt.size(48, 48)
                source: "icons/search.svg"
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                textFormat: Text.PlainText
                objectName: "tickerSearchMessage"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 480)
                visible: search.message.length > 0
                text: search.message
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                opacity: 0.7
            }

            ListView {
                id: list
                objectName: "tickerSearchList"
                anchors.fill: parent
                visible: search.message.length === 0
                clip: true
                model: search.matches
                delegate: ItemDelegate {
                    required property string ticker
                    required property string name
                    objectName: "tickerMatch_" + ticker
                    width: ListView.view.width
                    onClicked: page.choose(ticker)
                    contentItem: Column {
                        spacing: 2
                        Label {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: ticker
                            font.weight: Font.DemiBold
                        }
                        Label {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: name
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            opacity: 0.7
                            font.pixelSize: AppTheme.fontBody
                        }
                    }
                }
                ScrollBar.vertical: ScrollBar {}
            }
        }
    }
}
