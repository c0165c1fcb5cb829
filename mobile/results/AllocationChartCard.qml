import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// How the portfolio was split among its holdings and cash on each day; the pointer scrubs a day,
// which is broken down under the chart and sent to the day cursor.
ResultCard {
    id: card
    objectName: "allocationChartCard"
    visible: chart.dayCount >= 2

    Label { text: "Holdings over time"; font.pixelSize: AppTheme.fontTitleSmall; font.weight: Font.DemiBold }
    Label { text: "Hover over the chart to see a day"; font.pixelSize: AppTheme.fontLabel; color: Material.hintTextColor }

    Item {
        width: card.innerWidth
        height: 180

        AllocationChartItem {
            id: chart
            objectName: "holdings-chart"
            anchors.fill: parent
        }
        Rectangle {
            objectName: "scrubLine"
            visible: chart.scrubbedDay >= 0
            x: chart.scrubX - 0.5
            y: 2
            width: 1
            height: parent.height - 20
            color: AppTheme.chartInk
        }
        Rectangle {
            visible: chart.scrubbedDay >= 0
            x: chart.scrubX - 3.5
            y: chart.scrubY - 3.5
            width: 7; height: 7; radius: width / 2
            color: AppTheme.chartInk
        }
        // Hover and a held press moving over the chart scrub; a plain tap does nothing.
        HoverHandler {
            onPointChanged: if (hovered) chart.scrubTo(point.position.x)
        }
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            onPositionChanged: mouse => chart.scrubTo(mouse.x)
        }
    }

    Flow {
        width: card.innerWidth
        spacing: AppTheme.spacingM
        Repeater {
            model: chart.legend
            Row {
                required property var modelData
                spacing: AppTheme.spacingTight
                Rectangle { width: 10; height: 10; radius: AppTheme.radiusSwatch; color: modelData.colour; anchors.verticalCenter: parent.verticalCenter }
                Label { textFormat: Text.PlainText; text: modelData.label; font.pixelSize: AppTheme.fontLabel }
            }
        }
    }
    Label {
        textFormat: Text.PlainText
        objectName: "timesHeld"
        visible: text !== ""
        width: card.innerWidth
        text: chart.timesHeld
        wrapMode: Text.Wrap
        font.pixelSize: AppTheme.fontLabel
        color: Material.hintTextColor
    }

    Column {
        visible: chart.scrubbedDay >= 0
        width: card.innerWidth
        spacing: AppTheme.spacingTight
        Rectangle { width: parent.width; height: 1; color: AppTheme.divider }
        Label { textFormat: Text.PlainText; objectName: "scrubDay"; text: chart.scrubLine; font.pixelSize: AppTheme.fontBody; font.weight: Font.DemiBold }
        Repeater {
            model: chart.breakdown
            RowLayout {
                required property var modelData
                width: card.innerWidth
                spacing: AppTheme.spacingS
                Rectangle { width: 10; height: 10; radius: AppTheme.radiusSwatch; color: modelData.colour }
                Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: modelData.label; font.pixelSize: AppTheme.fontBody; elide: Text.ElideRight }
                Label { textFormat: Text.PlainText; text: modelData.value; font.pixelSize: AppTheme.fontBody }
                Label { textFormat: Text.PlainText; Layout.minimumWidth: 40; horizontalAlignment: Text.AlignRight; text: modelData.percent; font.pixelSize: AppTheme.fontBody }
            }
        }
    }
}
