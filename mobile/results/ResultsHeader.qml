import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The top of the results: whether they are current, being computed, blocked or failed, the
// headline figures, Retry after a failure, then the range picker.
Column {
    id: header

    required property ResultsView view
    property bool badge: false
    // The bottom-sheet form: the top part is a handle that changes the sheet's size.
    property bool tappable: false
    signal tapped()

    readonly property color amber: AppTheme.warning
    readonly property color muted: Material.hintTextColor
    readonly property bool showBadge: badge && !view.busy && !view.incomplete && !view.failed

    Item {
        id: top
        objectName: "resultsHeaderTop"
        width: header.width
        height: (header.tappable ? 16 : 12) + row.height + 6
        Accessible.role: header.tappable ? Accessible.Button : Accessible.NoRole
        Accessible.name: header.tappable ? "Show more or fewer results" : ""

        TapHandler {
            enabled: header.tappable
            onTapped: header.tapped()
        }
        Rectangle {
            visible: header.tappable
            width: 36; height: 4; radius: AppTheme.radiusSwatch
            anchors { top: parent.top; topMargin: AppTheme.spacingTight; horizontalCenter: parent.horizontalCenter }
            color: AppTheme.dragHandle
        }

        RowLayout {
            id: row
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                      leftMargin: AppTheme.spacingL; rightMargin: AppTheme.spacingM; bottomMargin: AppTheme.spacingTight }
            spacing: AppTheme.spacingS

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                // ---- with results: status line and headline ----
                RowLayout {
                    visible: header.view.hasResults
                    Layout.fillWidth: true
                    spacing: AppTheme.spacingTight
                    BusyIndicator {
                        visible: header.view.busy
                        running: visible
                        implicitWidth: 16; implicitHeight: 16; padding: 0
                    }
                    Label {
                        objectName: "resultsStatus"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: header.view.statusLine
                        // A failure's text is read whole; every other status fits one line.
                        wrapMode: header.view.failed ? Text.Wrap : Text.NoWrap
                        elide: header.view.failed ? Text.ElideNone : Text.ElideRight
                        font.pixelSize: AppTheme.fontBody
                        color: header.view.statusAmber ? header.amber : header.muted
                    }
                    Rectangle {
                        objectName: "resultsReady"
                        visible: header.showBadge
                        radius: height / 2
                        color: AppTheme.gainContainer
                        implicitHeight: 22
                        implicitWidth: readyRow.implicitWidth + 14
                        Row {
                            id: readyRow
                            anchors.centerIn: parent
                            spacing: AppTheme.spacingXs
                            Image {
                                source: "icons/check_circle.svg"
                                width: 14; height: 14
                                sourceSize: Qt.size(28, 28)
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Label {
                                text: "Results ready"
                                font.pixelSize: AppTheme.fontLabel
                                font.weight: Font.DemiBold
                                color: AppTheme.gain
                            }
                        }
                    }
                }
                Label {
                    objectName: "resultsHeadline"
                    visible: header.view.hasResults
                    Layout.fillWidth: true
                    textFormat: Text.StyledText
                    text: header.view.finalValue + "&nbsp;&nbsp;<font color=\"" +
                          (header.view.annualGain ? AppTheme.gain : AppTheme.loss) + "\">" +
                          header.view.annualReturn + "</font>"
                    font.pixelSize: AppTheme.fontHeadlineLarge
                    font.weight: Font.DemiBold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: AppTheme.fontLabel
                    elide: Text.ElideNone
                }

                // ---- without results ----
                Label {
                    textFormat: Text.PlainText
                    objectName: "resultsTitle"
                    visible: !header.view.hasResults
                    Layout.fillWidth: true
                    text: header.view.firstRun ? "Running the backtest\u2026" : header.view.emptyTitle
                    font.pixelSize: AppTheme.fontTitleSmall
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "resultsNote"
                    textFormat: Text.PlainText
                    visible: !header.view.hasResults && !header.view.firstRun
                    Layout.fillWidth: true
                    text: header.view.emptyNote
                    wrapMode: Text.Wrap
                    // A failure's text is read whole; the other notes are short.
                    maximumLineCount: header.view.failed ? 1000 : 2
                    elide: Text.ElideRight
                    font.pixelSize: AppTheme.fontBody
                    color: header.view.statusAmber ? header.amber : header.muted
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "resultsRetryNote"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: header.view.retryNote
                    wrapMode: Text.Wrap
                    font.pixelSize: AppTheme.fontLabel
                    color: header.muted
                }
                RowLayout {
                    visible: header.view.firstRun && header.view.symbolsLine !== ""
                    spacing: AppTheme.spacingTight
                    BusyIndicator {
                        running: parent.visible
                        implicitWidth: 16; implicitHeight: 16; padding: 0
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "resultsSymbols"
                        text: header.view.symbolsLine
                        font.pixelSize: AppTheme.fontBody
                        color: header.muted
                    }
                }
            }

            Button {
                objectName: "resultsRetry"
                visible: header.view.failed
                text: "Retry"
                icon.source: "icons/refresh.svg"
                icon.width: 18
                icon.height: 18
                flat: false
                highlighted: false
                // A see-through fill is drawn through the button's shadow layer as a dark
                // smudge: the tonal colour is mixed onto the surface beforehand instead.
                Material.elevation: AppTheme.elevationFlat
                Material.background: Qt.tint(AppTheme.surface, AppTheme.primarySelected)
                Material.foreground: Material.accentColor
                font.capitalization: Font.MixedCase
                onClicked: header.view.retry()
            }
        }
    }

    MobileRangePicker {
        x: 12
        width: header.width - 24
        view: header.view
    }

    Rectangle {
        width: header.width
        height: 1
        color: AppTheme.divider
    }
}
