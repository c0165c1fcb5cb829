import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The strategy the assistant proposes, for review: its name and sentence, its difference
// against the open strategy or its Tembla text, its problems, and Discard or apply.
Rectangle {
    id: card
    required property MobileAskAiPageState session

    implicitHeight: content.implicitHeight + 32
    radius: AppTheme.radiusL
    color: Material.backgroundColor
    border.color: AppTheme.outlineSoft

    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: AppTheme.spacingL }
        spacing: AppTheme.spacingM

        Label {
            textFormat: Text.PlainText
            objectName: "proposalName"
            Layout.fillWidth: true
            text: card.session.proposalName
            font.pixelSize: AppTheme.fontTitle
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Label {
            textFormat: Text.PlainText
            objectName: "proposalSentence"
            Layout.fillWidth: true
            text: card.session.proposalSentence
            wrapMode: Text.Wrap
            color: Qt.alpha(card.Material.foreground, 0.75)
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: (card.session.showCode ? code.height : diff.implicitHeight) + 16
            radius: AppTheme.radiusS
            color: "transparent"
            border.color: AppTheme.outlineFirm
            clip: true

            TreeDiff {
                id: diff
                objectName: "treeDiff"
                visible: !card.session.showCode
                x: 1
                y: 8
                width: parent.width - 2
                model: card.session.diff
            }
            ScrollView {
                id: code
                objectName: "proposalCode"
                visible: card.session.showCode
                x: 8
                y: 8
                width: parent.width - 16
                height: codeText.implicitHeight + (ScrollBar.horizontal.visible ? 12 : 0)
                ScrollBar.vertical.policy: ScrollBar.AlwaysOff
                TextEdit {
                    id: codeText
                    text: card.session.proposalCode
                    readOnly: true
                    selectByMouse: true
                    font.family: "monospace"
                    font.pixelSize: AppTheme.fontBody
                    color: card.Material.foreground
                }
            }
        }
        Button {
            objectName: "codeToggle"
            flat: true
            icon.source: card.session.showCode ? "../studio/icons/tree.svg" : "icons/code.svg"
            text: card.session.showCode ? "Show blocks" : "Show Tembla code"
            onClicked: card.session.toggleCode()
        }
        Warning {
            objectName: "proposalProblems"
            visible: card.session.problemsNote.length > 0
            Layout.fillWidth: true
            text: card.session.problemsNote
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: AppTheme.spacingS
            Button {
                objectName: "discardProposal"
                text: "Discard"
                flat: true
                onClicked: card.session.discard()
            }
            Button {
                objectName: "applyProposal"
                text: card.session.applyText
                highlighted: true
                onClicked: card.session.apply()
            }
        }
    }
}
