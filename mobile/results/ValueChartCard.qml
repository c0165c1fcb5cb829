import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The portfolio's value against SPY; the trackball shows a day and moves the day cursor there.
ResultCard {
    id: card
    objectName: "valueChartCard"

    required property ResultsView view

    RowLayout {
        width: card.innerWidth
        Label {
            Layout.fillWidth: true
            text: "Portfolio value"
            font.pixelSize: AppTheme.fontTitleSmall
            font.weight: Font.DemiBold
        }
        Button {
            objectName: "startWith"
            text: card.view.startWith
            flat: true
            font.capitalization: Font.MixedCase
            font.pixelSize: AppTheme.fontBody
            Material.foreground: Material.accentColor
            background: Rectangle {
                implicitHeight: 32
                radius: AppTheme.radiusS
                color: "transparent"
                border.color: AppTheme.outlineFirm
            }
            onClicked: card.view.askStart()
        }
    }
    Label {
        text: "Hover over the chart to see a day"
        font.pixelSize: AppTheme.fontLabel
        color: Material.hintTextColor
    }

    Item {
        id: chartArea
        width: card.innerWidth
        height: 220

        ValueChartItem {
            id: chart
            objectName: "valueChart"
            anchors.fill: parent
            lineColour: Material.accentColor
            progress: 0
            NumberAnimation on progress { from: 0; to: 1; duration: 800 }
        }

        // The trackball: a line, a marker on each line and one tooltip, hidden 2.5 s after the
        // pointer leaves.
        Item {
            id: ball
            objectName: "trackball"
            property var point: ({})
            property bool shown: false
            anchors.fill: parent
            visible: shown && point.x !== undefined

            function trackAt(x) {
                const p = chart.track(x)
                if (p.x === undefined)
                    return
                point = p
                shown = true
                hideTimer.stop()
            }

            Rectangle {
                x: (ball.point.x || 0) - 0.5
                y: 8
                width: 1
                height: chartArea.height - 30
                color: AppTheme.chartCursor
            }
            Rectangle {
                visible: ball.point.spyY !== undefined
                x: (ball.point.x || 0) - 4; y: (ball.point.spyY || 0) - 4
                width: 8; height: 8; radius: AppTheme.radiusXs
                color: AppTheme.surface; border.color: AppTheme.chartBenchmark; border.width: 2
            }
            Rectangle {
                x: (ball.point.x || 0) - 4; y: (ball.point.strategyY || 0) - 4
                width: 8; height: 8; radius: AppTheme.radiusXs
                color: AppTheme.surface; border.color: Material.accentColor; border.width: 2
            }
            Rectangle {
                id: tip
                objectName: "trackballTip"
                width: tipColumn.implicitWidth + 16
                height: tipColumn.implicitHeight + 10
                radius: AppTheme.radiusTag
                color: AppTheme.chartInk
                x: Math.max(0, Math.min(chartArea.width - width, (ball.point.x || 0) - width / 2))
                y: 0
                Column {
                    id: tipColumn
                    x: 8; y: 5
                    Label { textFormat: Text.PlainText; text: ball.point.header || ""; color: AppTheme.onPrimary; font.pixelSize: AppTheme.fontLabel; font.weight: Font.DemiBold }
                    Label {
                        textFormat: Text.PlainText
                        visible: ball.point.spyValue !== undefined
                        text: "SPY: " + (ball.point.spyValue || "")
                        color: AppTheme.onPrimary; font.pixelSize: AppTheme.fontLabel
                    }
                    Label { textFormat: Text.PlainText; text: card.view.strategyName + ": " + (ball.point.strategyValue || ""); color: AppTheme.onPrimary; font.pixelSize: AppTheme.fontLabel }
                }
            }
            Timer { id: hideTimer; interval: 2500; onTriggered: ball.shown = false }
        }

        // Hover, a tap and a drag all track; the column keeps scrolling only vertically.
        HoverHandler {
            onPointChanged: if (hovered) ball.trackAt(point.position.x)
            onHoveredChanged: if (!hovered) hideTimer.restart()
        }
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            onPressed: mouse => ball.trackAt(mouse.x)
            onPositionChanged: mouse => ball.trackAt(mouse.x)
            onReleased: hideTimer.restart()
        }
    }

    // The legend: SPY first, then the strategy.
    Row {
        spacing: AppTheme.spacingL
        Row {
            spacing: AppTheme.spacingTight
            Canvas {
                width: 18; height: 10
                onPaint: {
                    const c = getContext("2d")
                    c.strokeStyle = AppTheme.chartBenchmark; c.lineWidth = 1.5
                    c.setLineDash([4, 3])
                    c.beginPath(); c.moveTo(0, 5); c.lineTo(18, 5); c.stroke()
                }
            }
            Label { text: "SPY"; font.pixelSize: AppTheme.fontLabel }
        }
        Row {
            spacing: AppTheme.spacingTight
            Rectangle { width: 18; height: 3; radius: 1; color: Material.accentColor; anchors.verticalCenter: parent.verticalCenter }
            Label { textFormat: Text.PlainText; objectName: "strategyLegend"; text: card.view.strategyName; font.pixelSize: AppTheme.fontLabel }
        }
    }
}
