import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The Ask-AI page, laid over the shell: ask for a new strategy, a change of the open one, or an
// answer about it and its backtest. Everything on it is forgotten when it closes.
Page {
    id: page
    objectName: "askAiPage"

    // Open with the explain request already sent.
    property bool explain: false

    MobileAskAiPageState {
        id: ask
        onRequestSent: Qt.callLater(page.scrollToEnd)
    }

    function scrollToEnd() {
        const end = Math.max(list.originY, list.originY + list.contentHeight - list.height)
        scroll.to = end
        scroll.restart()
    }

    NumberAnimation {
        id: scroll
        target: list
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
    }

    header: ToolBar {
        Material.background: page.Material.backgroundColor
        Material.foreground: page.Material.foreground
        RowLayout {
            anchors { fill: parent; leftMargin: AppTheme.spacingXs; rightMargin: AppTheme.spacingL }
            spacing: AppTheme.spacingS
            IconButton {
                objectName: "askAiClose"
                icon.source: "../common/icons/close.svg"
                tip: "Close"
                onClicked: ask.close()
            }
            Icon {
                glyph: "sparkle"
                color: page.Material.foreground
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            Label {
                text: "Ask AI"
                font.pixelSize: AppTheme.fontTitleLarge
                font.weight: Font.Medium
                Layout.fillWidth: true
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The mode of the next request: three segments, one of them chosen.
        Rectangle {
            objectName: "modeSwitch"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: AppTheme.spacingS
            Layout.bottomMargin: AppTheme.spacingXs
            implicitWidth: segments.implicitWidth + 2
            implicitHeight: 38
            radius: height / 2
            color: "transparent"
            border.color: ask.busy ? AppTheme.outlineSoft : AppTheme.outlineStrong
            clip: true
            Row {
                id: segments
                x: 1
                y: 1
                Repeater {
                    model: [
                        { mode: "change", label: "Change" },
                        { mode: "ask", label: "Ask" },
                        { mode: "create", label: "New" }
                    ]
                    AbstractButton {
                        id: segment
                        objectName: "mode_" + modelData.mode
                        text: modelData.label
                        checkable: true
                        checked: ask.mode === modelData.mode
                        enabled: !ask.busy && (modelData.mode === "create" || ask.hasStrategy)
                        width: 104
                        height: 36
                        onClicked: ask.chooseMode(modelData.mode)
                        background: Rectangle {
                            radius: AppTheme.radiusPill
                            color: segment.checked
                                   ? Qt.tint(page.Material.backgroundColor, AppTheme.primaryActive)
                                   : segment.hovered ? AppTheme.overlayHover : "transparent"
                        }
                        contentItem: Label {
                            textFormat: Text.PlainText
                            text: segment.text
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.weight: Font.Medium
                            opacity: segment.enabled ? 1 : 0.38
                        }
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: "conversation"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: AppTheme.spacingM
            topMargin: AppTheme.spacingM
            bottomMargin: AppTheme.spacingL
            leftMargin: AppTheme.spacingL
            rightMargin: AppTheme.spacingL
            model: ask.turns
            ScrollBar.vertical: ScrollBar {}

            delegate: ColumnLayout {
                id: turn
                required property string question
                required property string answer
                required property string actionLabel
                required property string actionRequest
                required property bool showActions
                width: list.width - list.leftMargin - list.rightMargin
                spacing: AppTheme.spacingSnug
                UserBubble {
                    Layout.fillWidth: true
                    text: turn.question
                }
                AiAnswerView {
                    Layout.fillWidth: true
                    text: turn.answer
                    actionLabel: turn.actionLabel
                    actionRequest: turn.actionRequest
                    showActions: turn.showActions
                    onActionRequested: request => ask.tryAction(request)
                    onCloseRequested: ask.close()
                }
            }

            footer: ColumnLayout {
                width: list.width - list.leftMargin - list.rightMargin
                spacing: AppTheme.spacingM

                UserBubble {
                    objectName: "pendingBubble"
                    visible: ask.pendingRequest.length > 0
                    Layout.fillWidth: true
                    Layout.topMargin: list.count > 0 ? AppTheme.spacingM : 0
                    text: ask.pendingRequest
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "hint"
                    visible: ask.hint.length > 0
                    Layout.fillWidth: true
                    text: ask.hint
                    wrapMode: Text.Wrap
                    opacity: 0.6
                }
                Button {
                    objectName: "explainChip"
                    visible: ask.explainChipShown
                    Layout.alignment: Qt.AlignLeft
                    text: "Explain this strategy"
                    icon.source: "../studio/icons/lightbulb.svg"
                    flat: true
                    background: Rectangle {
                        implicitHeight: 36
                        radius: AppTheme.radiusPill
                        color: parent.hovered ? AppTheme.overlayHover : "transparent"
                        border.color: AppTheme.outlineFirm
                    }
                    onClicked: ask.explain()
                }

                // The request under way, the failure and the proposal; height changes animate.
                Item {
                    objectName: "resultSection"
                    readonly property bool settled: implicitHeight === section.implicitHeight
                    Layout.fillWidth: true
                    implicitHeight: section.implicitHeight
                    clip: true
                    Behavior on implicitHeight { NumberAnimation { duration: 250 } }
                    ColumnLayout {
                        id: section
                        width: parent.width
                        spacing: AppTheme.spacingM
                        ColumnLayout {
                            visible: ask.busy
                            Layout.fillWidth: true
                            spacing: AppTheme.spacingTight
                            ProgressBar {
                                objectName: "busyBar"
                                indeterminate: true
                                Layout.fillWidth: true
                            }
                            Label {
                                textFormat: Text.PlainText
                                objectName: "busyText"
                                text: ask.busyText
                                opacity: 0.7
                            }
                        }
                        ErrorCard {
                            objectName: "askAiError"
                            visible: ask.error.length > 0
                            Layout.fillWidth: true
                            text: ask.error
                        }
                        ProposalCard {
                            objectName: "proposalCard"
                            visible: ask.hasProposal
                            Layout.fillWidth: true
                            session: ask
                        }
                    }
                }
            }
        }

        // The request field and the send button, outside the scrolling list.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: inputRow.implicitHeight + 20
            color: page.Material.backgroundColor
            Rectangle { width: parent.width; height: 1; color: AppTheme.divider }
            RowLayout {
                id: inputRow
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: AppTheme.spacingL; rightMargin: AppTheme.spacingM }
                spacing: AppTheme.spacingS
                ScrollView {
                    id: fieldScroll
                    Layout.fillWidth: true
                    // One to four lines.
                    Layout.preferredHeight: Math.min(field.implicitHeight, field.lineHeight * 4 + field.topPadding + field.bottomPadding)
                    TextArea {
                        id: field
                        objectName: "requestField"
                        readonly property real lineHeight: fontMetrics.lineSpacing
                        text: ask.prompt
                        onTextChanged: if (text !== ask.prompt) ask.prompt = text
                        placeholderText: ask.fieldHint
                        wrapMode: TextEdit.Wrap
                        enabled: !ask.busy
                        focus: !page.explain
                        Keys.onReturnPressed: event => {
                            if (event.modifiers & Qt.ShiftModifier) {
                                event.accepted = false
                                return
                            }
                            ask.generate()
                        }
                        Keys.onEnterPressed: event => ask.generate()
                        FontMetrics { id: fontMetrics; font: field.font }
                    }
                }
                RoundButton {
                    objectName: "sendButton"
                    highlighted: true
                    enabled: !ask.busy
                    icon.source: "icons/send.svg"
                    icon.color: AppTheme.onPrimary
                    ToolTip.visible: hovered
                    ToolTip.text: "Send"
                    Accessible.name: "Send"
                    onClicked: ask.generate()
                }
            }
        }
    }

    Component.onCompleted: ask.open(page.explain)
    // Typing goes to the request at once, unless the page opened to explain.
    StackView.onActivated: if (!page.explain) field.forceActiveFocus()
}
