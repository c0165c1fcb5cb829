import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// One highlighted part of a strategy sentence, changed on its own. The submit button is on only
// while something changed; a refusal shows under the editor and the sheet stays open.
EditorSheet {
    id: sheet
    objectName: "partEditorSheet"

    property PartEditorDraft draft

    fitContent: true
    contentHeightWanted: column.implicitHeight + 24

    session: draft
    function pickTicker() {
        stepAside()
        draft.pickTicker()
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: AppTheme.spacingXl; topMargin: 0 }
        spacing: AppTheme.spacingM

        SheetTitle {
            objectName: "partEditorTitle"
            Layout.fillWidth: true
            text: sheet.draft ? sheet.draft.title : ""
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: sheet.draft ? sheet.draft.nowText : ""
            wrapMode: Text.Wrap
            opacity: 0.7
        }

        Flow {
            visible: sheet.draft && sheet.draft.editor === "tickers"
            Layout.fillWidth: true
            spacing: AppTheme.spacingS
            Repeater {
                model: sheet.draft ? sheet.draft.tickers : []
                delegate: Rectangle {
                    required property int index
                    required property var modelData
                    objectName: "tickerChip_" + modelData.ticker
                    height: 36
                    width: chipRow.implicitWidth + 20
                    radius: AppTheme.radiusPill
                    color: "transparent"
                    border.color: sheet.Material.hintTextColor
                    RowLayout {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: AppTheme.spacingTight
                        Rectangle { width: 10; height: 10; radius: width / 2; color: modelData.colour }
                        Label { textFormat: Text.PlainText; text: modelData.ticker }
                        ToolButton {
                            objectName: "removeTicker_" + modelData.ticker
                            implicitWidth: 28
                            implicitHeight: 28
                            padding: AppTheme.spacingXs
                            icon.source: "icons/close.svg"
                            icon.color: sheet.Material.foreground
                            Accessible.name: "Remove " + modelData.ticker
                            onClicked: sheet.draft.removeTicker(index)
                            ToolTip.visible: hovered
                            ToolTip.text: Accessible.name
                        }
                    }
                }
            }
            // A chip like the tickers' own.
            Button {
                id: addChip
                objectName: "addTicker"
                text: "Add ticker"
                icon.source: "icons/plus.svg"
                // As large and as dark as the chips' own remove marks.
                icon.width: 20
                icon.height: 20
                icon.color: sheet.Material.foreground
                flat: true
                implicitHeight: 36
                topInset: 0
                bottomInset: 0
                leftPadding: AppTheme.spacingM
                rightPadding: AppTheme.spacingCard
                background: Rectangle {
                    radius: AppTheme.radiusPill
                    color: addChip.down || addChip.hovered ? Qt.alpha(addChip.Material.foreground, 0.08) : "transparent"
                    border.color: sheet.Material.hintTextColor
                }
                onClicked: sheet.pickTicker()
            }
        }

        ItemDelegate {
            objectName: "partTickerRow"
            visible: sheet.draft && sheet.draft.editor === "ticker"
            Layout.fillWidth: true
            leftPadding: 0
            onClicked: sheet.pickTicker()
            contentItem: RowLayout {
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        textFormat: Text.PlainText
                        objectName: "partTickerText"
                        text: sheet.draft ? sheet.draft.text.toUpperCase() : ""
                        font.weight: Font.DemiBold
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: sheet.draft ? sheet.draft.tickerName : ""
                        elide: Text.ElideRight
                        opacity: 0.7
                    }
                }
                Image {
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    sourceSize: Qt.size(48, 48)
                    source: "icons/search.svg"
                }
            }
        }

        ColumnLayout {
            visible: sheet.draft && sheet.draft.editor === "field"
            Layout.fillWidth: true
            spacing: 0
            Label {
                textFormat: Text.PlainText
                text: sheet.draft ? sheet.draft.label : ""
                font.pixelSize: AppTheme.fontLabel
                opacity: 0.7
            }
            TextField {
                id: field
                objectName: "partEditorField"
                Layout.fillWidth: true
                text: sheet.draft ? sheet.draft.text : ""
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                focus: sheet.draft && sheet.draft.editor === "field"
                onTextEdited: sheet.draft.text = text
                onAccepted: sheet.draft.submit()
            }
            ValueSlider {
                objectName: "partEditorSlider"
                visible: sheet.draft && sheet.draft.sliderShown
                Layout.fillWidth: true
                from: 1
                to: sheet.draft ? sheet.draft.sliderMax : 30
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: sheet.draft ? Math.min(Math.max(sheet.draft.sliderValue, 1), to) : 1
                onMoved: sheet.draft.setSlider(value)
            }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "partEditorError"
            visible: text.length > 0
            Layout.fillWidth: true
            text: sheet.draft ? sheet.draft.error : ""
            color: AppTheme.error
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "partEditorCancel"
                text: "Cancel"
                flat: true
                onClicked: sheet.close()
            }
            Button {
                objectName: "partEditorSubmit"
                text: sheet.draft ? sheet.draft.submitLabel : ""
                highlighted: true
                enabled: sheet.draft && sheet.draft.modified
                onClicked: sheet.draft.submit()
            }
        }
    }
}
