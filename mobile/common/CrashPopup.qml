import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The popup offered for a fresh error report.
Dialog {
    id: popup
    objectName: "crashPopup"

    property string reportTitle
    property string reportText
    signal allReportsRequested()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 480)
    modal: true
    focus: true
    font.capitalization: Font.MixedCase
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    header: RowLayout {
        spacing: AppTheme.spacingM
        Image {
            Layout.leftMargin: AppTheme.spacingXl
            Layout.topMargin: AppTheme.spacingXl
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            sourceSize: Qt.size(48, 48)
            source: "icons/error_report.svg"
        }
        Label {
            objectName: "crashPopupHeading"
            Layout.fillWidth: true
            Layout.topMargin: AppTheme.spacingXl
            Layout.rightMargin: AppTheme.spacingXl
            text: "Something went wrong"
            font.pixelSize: AppTheme.fontHeadlineSmall
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: AppTheme.spacingL
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: titleLabel.implicitHeight + 24
            radius: AppTheme.radiusS
            color: AppTheme.errorSurface
            Label {
                id: titleLabel
                textFormat: Text.PlainText
                objectName: "crashPopupTitle"
                anchors { fill: parent; margins: AppTheme.spacingM }
                text: popup.reportTitle
                font.family: "monospace"
                // Words stay whole; only a word wider than the box is broken.
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
            }
        }
        Label {
            objectName: "crashPopupNote"
            Layout.fillWidth: true
            text: "Copy the report and send it to the developer. It includes the error, your device and the strategy you had open."
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "crashPopupAllReports"
            text: "All reports"
            flat: true
            onClicked: {
                popup.close()
                popup.allReportsRequested()
            }
        }
        Button {
            objectName: "crashPopupClose"
            text: "Close"
            flat: true
            onClicked: popup.close()
        }
        Button {
            objectName: "crashPopupCopy"
            text: "Copy report"
            highlighted: true
            onClicked: {
                CrashReports.copyReport(popup.reportText)
                popup.close()
            }
        }
    }
}
