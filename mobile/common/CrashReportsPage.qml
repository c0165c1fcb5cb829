import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// Every stored error report, newest first, each one expandable to its full text.
Page {
    id: page
    objectName: "crashReportsPage"

    readonly property var reports: CrashReports.reports

    // The light bar of every page.
    header: ToolBar {
        Material.background: page.Material.backgroundColor
        Material.foreground: page.Material.foreground
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "reportsBack"
                icon.source: "icons/back.svg"
                ToolTip.visible: hovered
                ToolTip.text: "Back"
                Accessible.name: ToolTip.text
                onClicked: page.StackView.view.pop()
            }
            Label {
                Layout.fillWidth: true
                text: "Error reports"
                font.pixelSize: AppTheme.fontTitleLarge
            }
            IconButton {
                objectName: "copyAllReports"
                icon.source: "icons/copy.svg"
                enabled: page.reports.length > 0
                tip: "Copy all"
                onClicked: CrashReports.copyAll()
                Accessible.name: ToolTip.text
            }
            IconButton {
                objectName: "clearReports"
                icon.source: "icons/clear.svg"
                enabled: page.reports.length > 0
                tip: "Clear"
                onClicked: CrashReports.clearAll()
                Accessible.name: ToolTip.text
            }
        }
    }

    Label {
        anchors.centerIn: parent
        visible: page.reports.length === 0
        text: "No errors recorded on this device."
    }

    ListView {
        anchors.fill: parent
        visible: page.reports.length > 0
        clip: true
        model: page.reports
        delegate: Column {
            id: row
            required property var modelData
            property bool expanded: false
            width: ListView.view.width

            ItemDelegate {
                width: parent.width
                focusPolicy: Qt.StrongFocus
                Accessible.name: row.modelData.title
                Accessible.description: row.expanded ? "Hides the report" : "Shows the whole report"
                onClicked: row.expanded = !row.expanded
                contentItem: Column {
                    spacing: 2
                    Label {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: row.modelData.title
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                    }
                    Label {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: row.modelData.subtitle
                        opacity: 0.7
                        font.pixelSize: AppTheme.fontLabel
                    }
                }
            }

            Column {
                visible: row.expanded
                width: parent.width - 32
                x: 16
                spacing: AppTheme.spacingS
                bottomPadding: AppTheme.spacingM
                Button {
                    text: "Copy report"
                    onClicked: CrashReports.copyReport(row.modelData.text)
                }
                Rectangle {
                    width: parent.width
                    height: Math.min(320, reportText.implicitHeight + 16)
                    radius: AppTheme.radiusTag
                    color: AppTheme.surfaceContainer
                    ScrollView {
                        anchors { fill: parent; margins: AppTheme.spacingS }
                        clip: true
                        TextArea {
                            id: reportText
                            text: row.modelData.text
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.WrapAnywhere
                            font.family: "monospace"
                            background: null
                        }
                    }
                }
            }
        }
    }
}
