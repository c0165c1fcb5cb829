import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// One answer of the assistant; the newest shows "Close" and, when the answer suggests a change,
// a button that sends that change.
Column {
    id: view
    property string text
    property string actionLabel
    property string actionRequest
    property bool showActions: false

    signal actionRequested(string request)
    signal closeRequested()

    spacing: AppTheme.spacingS

    TextArea {
        objectName: "answerText"
        width: view.width
        text: view.text
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        padding: 0
        topPadding: 0
        bottomPadding: 0
        topInset: 0
        bottomInset: 0
        background: null
    }
    RowLayout {
        visible: view.showActions
        anchors.right: parent.right
        width: Math.min(implicitWidth, view.width)
        spacing: AppTheme.spacingS
        Button {
            objectName: "answerClose"
            text: "Close"
            flat: true
            onClicked: view.closeRequested()
        }
        Button {
            id: actionButton
            objectName: "answerAction"
            visible: view.actionLabel.length > 0 && view.actionRequest.length > 0
            Layout.maximumWidth: view.width - 100
            highlighted: true
            text: view.actionLabel
            contentItem: RowLayout {
                spacing: AppTheme.spacingTight
                Icon {
                    glyph: "sparkle"
                    color: AppTheme.onPrimary
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                }
                Label {
                    textFormat: Text.PlainText
                    text: actionButton.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AppTheme.onPrimary
                    font: actionButton.font
                    Layout.fillWidth: true
                }
            }
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: view.actionRequest
            onClicked: view.actionRequested(view.actionRequest)
        }
    }
}
