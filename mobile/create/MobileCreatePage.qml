import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The Create tab: a plain-words request that the AI assistant writes as a strategy, back-tested
// at once over five years, with its editable sentence, its back-test card and the sample
// shelves below.
Page {
    id: page
    objectName: "createPage"
    title: "Create"

    MobileCreateModel { id: create }

    function generate() {
        request.focus = false
        create.generate(request.text)
    }

    header: ToolBar {
        Material.background: page.Material.backgroundColor
        Material.foreground: page.Material.foreground
        height: 60
        RowLayout {
            anchors { fill: parent; leftMargin: AppTheme.spacingL; rightMargin: AppTheme.spacingS }
            spacing: AppTheme.spacingSnug
            Rectangle {
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                radius: AppTheme.radiusS
                clip: true
                color: "transparent"
                Image { anchors.fill: parent; source: "qrc:/bundle/assets/icon.PNG"; sourceSize: Qt.size(64, 64) }
            }
            Label { Layout.fillWidth: true; text: "Kestrow"; font.pixelSize: AppTheme.fontHeadlineSmall; font.weight: Font.DemiBold }
            ToolButton {
                objectName: "createSettingsButton"
                icon.source: "../common/icons/settings.svg"
                ToolTip.visible: hovered
                ToolTip.text: "Settings"
                Accessible.name: "Settings"
                onClicked: PageRoutes.openSettings()
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: content.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: Math.min(scroller.width, 900)
            x: (scroller.width - width) / 2
            spacing: AppTheme.spacingCard

            Label {
                Layout.topMargin: AppTheme.spacingS
                Layout.leftMargin: AppTheme.spacingL
                Layout.rightMargin: AppTheme.spacingL
                Layout.fillWidth: true
                text: "What should your portfolio do?"
                font.pixelSize: AppTheme.fontHeadline
                wrapMode: Text.Wrap
            }

            Pane {
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spacingL
                Layout.rightMargin: AppTheme.spacingL
                padding: AppTheme.spacingM
                Material.elevation: AppTheme.elevationRaised
                background: Rectangle { radius: AppTheme.radiusL; color: page.Material.dialogColor; border.color: AppTheme.outlineVariant }
                ColumnLayout {
                    anchors.fill: parent
                    spacing: AppTheme.spacingS
                    Label { text: "Describe it in plain words"; font.pixelSize: AppTheme.fontLabel; color: page.Material.hintTextColor }
                    TextArea {
                        id: request
                        objectName: "requestField"
                        Layout.fillWidth: true
                        // Room for the whole hint, which wraps where the control's own would be cut.
                        Layout.minimumHeight: Math.max(56, hint.implicitHeight + topPadding + bottomPadding)
                        Layout.maximumHeight: 140
                        enabled: !create.busy
                        wrapMode: TextEdit.Wrap
                        Accessible.name: "Describe it in plain words"
                        Accessible.description: hint.text
                        background: null
                        Label {
                            id: hint
                            objectName: "requestHint"
                            x: request.leftPadding
                            y: request.topPadding
                            width: request.width - request.leftPadding - request.rightPadding
                            visible: request.length === 0 && request.preeditText === ""
                            text: "e.g. Buy tech stocks that are performing well, otherwise buy gold"
                            wrapMode: Text.Wrap
                            font: request.font
                            color: request.placeholderTextColor
                        }
                        Keys.onReturnPressed: (event) => {
                            if (event.modifiers & Qt.ShiftModifier) event.accepted = false
                            else page.generate()
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Button {
                            objectName: "surpriseButton"
                            enabled: !create.busy
                            flat: true
                            icon.source: "../common/icons/shuffle.svg"
                            text: "Surprise me"
                            onClicked: request.text = create.surprise()
                        }
                        Item { Layout.fillWidth: true }
                        Button {
                            objectName: "generateButton"
                            enabled: !create.busy
                            highlighted: true
                            icon.source: "../common/icons/sparkle.svg"
                            text: "Generate"
                            onClicked: page.generate()
                        }
                    }
                }
            }

            ListView {
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                orientation: ListView.Horizontal
                spacing: AppTheme.spacingS
                leftMargin: AppTheme.spacingL
                rightMargin: AppTheme.spacingL
                clip: true
                model: create.exampleLabels
                delegate: Button {
                    required property string modelData
                    required property int index
                    objectName: "example_" + index
                    enabled: !create.busy
                    flat: true
                    text: modelData
                    background: Rectangle { radius: AppTheme.radiusS; color: "transparent"; border.color: AppTheme.outline; implicitHeight: 36 }
                    onClicked: {
                        request.text = create.exampleRequest(index)
                        page.generate()
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spacingL
                Layout.rightMargin: AppTheme.spacingL
                spacing: AppTheme.spacingM
                Behavior on implicitHeight { NumberAnimation { duration: 250 } }

                ColumnLayout {
                    visible: create.busy
                    Layout.fillWidth: true
                    ProgressBar { Layout.fillWidth: true; indeterminate: true }
                    Label { textFormat: Text.PlainText; objectName: "busyText"; text: create.busyText }
                }
                ErrorCard {
                    objectName: "createError"
                    visible: create.error.length > 0
                    Layout.fillWidth: true
                    text: create.error
                }

                Pane {
                    objectName: "strategyCard"
                    visible: create.hasStrategy
                    Layout.fillWidth: true
                    padding: AppTheme.spacingL
                    background: Rectangle { radius: AppTheme.radiusL; color: page.Material.dialogColor; border.color: AppTheme.outlineVariant }
                    ColumnLayout {
                        anchors.fill: parent
                        spacing: AppTheme.spacingS
                        Label { text: "YOUR STRATEGY \u00B7 TAP ANY PART TO EDIT"; font.pixelSize: AppTheme.fontCaption; font.letterSpacing: 1; color: page.Material.hintTextColor }
                        Label { textFormat: Text.PlainText; objectName: "strategyName"; text: create.strategyName; font.pixelSize: AppTheme.fontTitle; font.weight: Font.DemiBold; Layout.fillWidth: true; wrapMode: Text.Wrap }
                        PlainSentence {
                            objectName: "createSentence"
                            Layout.fillWidth: true
                            parts: create.sentence
                            onPartTapped: index => create.editPart(index)
                        }
                        Warning {
                            objectName: "createProblems"
                            visible: create.problemsNote.length > 0
                            Layout.fillWidth: true
                            text: create.problemsNote
                        }
                    }
                }

                Pane {
                    objectName: "backtestCard"
                    visible: create.hasStrategy && create.backtestState !== "none"
                    Layout.fillWidth: true
                    padding: AppTheme.spacingL
                    background: Rectangle { radius: AppTheme.radiusL; color: page.Material.dialogColor; border.color: AppTheme.outlineVariant }
                    ColumnLayout {
                        anchors.fill: parent
                        spacing: AppTheme.spacingSnug
                        ColumnLayout {
                            visible: create.backtestState === "running"
                            Label { text: "Running the backtest\u2026" }
                            ProgressBar { Layout.fillWidth: true; indeterminate: true }
                        }
                        Label {
                            textFormat: Text.PlainText
                            visible: create.backtestState === "failed"
                            Layout.fillWidth: true
                            text: create.failedText
                            wrapMode: Text.Wrap
                            color: AppTheme.error
                        }
                        ColumnLayout {
                            visible: create.backtestState === "result"
                            opacity: create.rerunning ? 0.45 : 1
                            Layout.fillWidth: true
                            spacing: AppTheme.spacingS
                            Label { textFormat: Text.PlainText; text: create.periodText; color: page.Material.hintTextColor }
                            Label { textFormat: Text.PlainText; objectName: "growthText"; text: create.growthText; font.pixelSize: AppTheme.fontTitleLarge; font.weight: Font.DemiBold }
                            Sparkline {
                                Layout.fillWidth: true
                                Layout.preferredHeight: 72
                                values: create.values
                                color: page.Material.primary
                                strokeWidth: 2.2
                                NumberAnimation on progress { from: 0; to: 1; duration: 700 }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: AppTheme.spacingS
                                Repeater {
                                    model: [
                                        { label: "Annual return", value: create.annualText, color: create.gain ? AppTheme.gain : AppTheme.loss },
                                        { label: "Sharpe", value: create.sharpeText, color: page.Material.foreground },
                                        { label: "Max drawdown", value: create.drawdownText, color: AppTheme.loss }
                                    ]
                                    Rectangle {
                                        required property var modelData
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 1
                                        implicitHeight: 56
                                        radius: AppTheme.radiusTile
                                        color: AppTheme.overlayFill
                                        Column {
                                            anchors { fill: parent; margins: AppTheme.spacingS }
                                            Label { textFormat: Text.PlainText; text: modelData.label; font.pixelSize: AppTheme.fontLabel; color: page.Material.hintTextColor }
                                            Label { textFormat: Text.PlainText; width: parent.width; text: modelData.value; font.pixelSize: AppTheme.fontTitleMedium; font.weight: Font.DemiBold; color: modelData.color; fontSizeMode: Text.HorizontalFit; minimumPixelSize: AppTheme.fontMicro }
                                        }
                                    }
                                }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Button {
                                    objectName: "saveButton"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    enabled: create.canSave
                                    text: create.saveLabel
                                    onClicked: create.save()
                                }
                                Button {
                                    objectName: "openInStudioButton"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    highlighted: true
                                    text: "Open in Studio"
                                    icon.source: "../common/icons/arrow_forward.svg"
                                    LayoutMirroring.enabled: true
                                    onClicked: create.openInStudio(page)
                                }
                            }
                        }
                    }
                }
            }

            Discover { Layout.fillWidth: true; Layout.topMargin: AppTheme.spacingS }
        }
    }
}
