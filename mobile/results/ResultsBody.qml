import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// Under the header: a spinner during the first run, the result cards, or a note on what will
// show here. Every new result builds the cards afresh.
Item {
    id: body

    required property ResultsView view

    implicitHeight: view.hasResults ? cards.implicitHeight + 24
                  : view.firstRun ? 120 : empty.implicitHeight + 48
    height: implicitHeight

    BusyIndicator {
        objectName: "resultsSpinner"
        anchors.centerIn: parent
        visible: body.view.firstRun
        running: visible
    }

    Column {
        id: empty
        objectName: "resultsEmpty"
        visible: !body.view.hasResults && !body.view.firstRun
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: AppTheme.spacingXl; margins: AppTheme.spacingXl }
        spacing: AppTheme.spacingS
        Image {
            source: "icons/insights.svg"
            width: 32; height: 32
            sourceSize: Qt.size(64, 64)
            anchors.horizontalCenter: parent.horizontalCenter
            opacity: 0.6
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Material.hintTextColor
            text: "Returns, charts and holdings show here once the strategy can run."
        }
    }

    Column {
        id: cards
        objectName: "resultCards"
        x: 12
        y: 12
        width: body.width - 24
        spacing: AppTheme.spacingM
        opacity: body.view.busy ? 0.55 : 1
        Behavior on opacity { NumberAnimation { duration: 200 } }

        // One delegate per result: a new result count makes every card anew.
        Repeater {
            model: body.view.hasResults ? [body.view.resultCount] : []
            Column {
                width: cards.width
                spacing: AppTheme.spacingM
                StatGrid { width: parent.width; view: body.view }
                NextTradeCard { width: parent.width; view: body.view; visible: body.view.nextTradeShown }
                TradeSettingsCard { width: parent.width; view: body.view }
                ValueChartCard { width: parent.width; view: body.view }
                AllocationChartCard { width: parent.width }
                HoldingsCard { width: parent.width; view: body.view }
            }
        }
    }
}
