import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The node editor: the fields of one block's working copy, in a sheet that starts at 85 % of
// the window, is dragged between 40 % and the full height, rests at 50 % or 85 % and closes
// at its minimum. Done applies the copy as one undo step; any other way out drops it.
EditorSheet {
    id: sheet
    objectName: "nodeEditorSheet"

    property NodeEditorDraft draft

    startFraction: 0.85
    minFraction: 0.4
    maxFraction: 1
    snaps: [0.5, 0.85]

    session: draft
    function pickTicker(key) {
        stepAside()
        draft.pickTicker(key)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: AppTheme.spacingXl
            Layout.rightMargin: AppTheme.spacingL
            SheetTitle {
                objectName: "nodeEditorTitle"
                Layout.fillWidth: true
                text: sheet.draft ? sheet.draft.title : ""
            }
            Button {
                objectName: "nodeEditorCancel"
                text: "Cancel"
                flat: true
                onClicked: sheet.close()
            }
            Button {
                objectName: "nodeEditorDone"
                text: "Done"
                highlighted: true
                onClicked: sheet.draft.apply()
            }
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: fields.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {}

            Loader {
                id: fields
                x: 24
                y: 8
                width: flick.width - 48
                active: !sheet.ended
                sourceComponent: {
                    if (!sheet.draft) return null
                    switch (sheet.draft.form) {
                    case "root": return rootFields
                    case "group": return groupFields
                    case "weight": return weightFields
                    case "filter": return filterFields
                    case "condition": return conditionFields
                    }
                    return nothingFields
                }
            }
        }
    }

    Component {
        id: rootFields
        ColumnLayout {
            spacing: AppTheme.spacingXs
            Label { text: "Name"; font.pixelSize: AppTheme.fontLabel; opacity: 0.7 }
            TextField {
                objectName: "nodeEditorName"
                Layout.fillWidth: true
                text: sheet.draft.name
                onTextEdited: sheet.draft.name = text
            }
            Label { text: "Description"; font.pixelSize: AppTheme.fontLabel; opacity: 0.7; Layout.topMargin: AppTheme.spacingM }
            // Three to eight lines; longer text scrolls inside.
            TextArea {
                id: description
                objectName: "nodeEditorDescription"
                readonly property real line: font.pixelSize * 1.4
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(Math.max(contentHeight, 3 * line), 8 * line)
                                        + topPadding + bottomPadding
                clip: true
                text: sheet.draft.description
                wrapMode: TextEdit.Wrap
                onTextChanged: if (text !== sheet.draft.description) sheet.draft.description = text
            }
        }
    }

    Component {
        id: groupFields
        ColumnLayout {
            spacing: AppTheme.spacingXs
            Label { text: "Group name"; font.pixelSize: AppTheme.fontLabel; opacity: 0.7 }
            TextField {
                objectName: "nodeEditorGroupName"
                Layout.fillWidth: true
                text: sheet.draft.name
                onTextEdited: sheet.draft.name = text
            }
        }
    }

    Component {
        id: weightFields
        ColumnLayout {
            spacing: AppTheme.spacingM
            Choice {
                name: "weight"
                options: [{value: "wt-cash-equal", text: "Equal"},
                          {value: "wt-cash-specified", text: "Specified"},
                          {value: "wt-inverse-vol", text: "Inv. vol"}]
                current: sheet.draft.step
                onChosen: value => sheet.draft.setWeightKind(value)
            }
            Label {
                textFormat: Text.PlainText
                objectName: "weightLine"
                Layout.fillWidth: true
                text: sheet.draft.weightLine
                wrapMode: Text.Wrap
                opacity: 0.8
            }
            DaysRow {
                visible: sheet.draft.step === "wt-inverse-vol"
                Layout.fillWidth: true
                draft: sheet.draft
                key: "window-days"
                label: "Volatility window"
            }
            ColumnLayout {
                visible: sheet.draft.step === "wt-cash-specified"
                Layout.fillWidth: true
                spacing: AppTheme.spacingXs
                Repeater {
                    model: sheet.draft.shares
                    delegate: ColumnLayout {
                        id: shareRow
                        required property int index
                        required property string name
                        required property real share
                        required property string percentText
                        required property string remainderTip
                        Layout.fillWidth: true
                        spacing: 0
                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: shareRow.name
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Label {
                                textFormat: Text.PlainText
                                objectName: "sharePercent_" + index
                                text: shareRow.percentText
                                font.weight: Font.DemiBold
                            }
                            ToolButton {
                                objectName: "assignRemainder_" + index
                                text: "⇥"
                                ToolTip.visible: hovered
                                ToolTip.text: shareRow.remainderTip
                                Accessible.name: shareRow.remainderTip
                                onClicked: sheet.draft.assignRemainder(index)
                            }
                        }
                        ValueSlider {
                            objectName: "shareSlider_" + index
                            valueText: Math.round(value) + "%"
                            Layout.fillWidth: true
                            from: 0
                            to: 100
                            stepSize: 1
                            value: shareRow.share
                            onMoved: sheet.draft.setShare(index, value)
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        textFormat: Text.PlainText
                        objectName: "shareTotal"
                        Layout.fillWidth: true
                        text: sheet.draft.totalText
                        font.weight: Font.DemiBold
                        color: sheet.draft.totalIsHundred ? AppTheme.gain : AppTheme.error
                    }
                    Button {
                        objectName: "splitEvenly"
                        text: "Split evenly"
                        flat: true
                        onClicked: sheet.draft.splitEvenly()
                    }
                }
            }
        }
    }

    Component {
        id: filterFields
        ColumnLayout {
            spacing: AppTheme.spacingM
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: sheet.draft.filterLine
                wrapMode: Text.Wrap
                opacity: 0.8
            }
            IndicatorMenu {
                Layout.fillWidth: true
                draft: sheet.draft
                key: "sort-by-fn"
                label: "Sort by"
            }
            DaysRow {
                Layout.fillWidth: true
                draft: sheet.draft
                key: "sort-by-window-days"
                label: "Look back"
            }
            Choice {
                name: "select"
                options: [{value: "top", text: "↑ Top"}, {value: "bottom", text: "↓ Bottom"}]
                current: sheet.draft.selectFn
                onChosen: value => sheet.draft.setValue("select-fn", value)
            }
            Label {
                textFormat: Text.PlainText
                objectName: "holdText"
                text: sheet.draft.holdText
            }
            ValueSlider {
                objectName: "holdSlider"
                Layout.fillWidth: true
                from: 1
                to: sheet.draft.holdMax
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: Math.min(Math.max(sheet.draft.holdValue, 1), sheet.draft.holdMax)
                onMoved: sheet.draft.setHold(value)
            }
        }
    }

    Component {
        id: conditionFields
        ColumnLayout {
            spacing: AppTheme.spacingM
            ConditionTimelineCard {
                Layout.fillWidth: true
                timeline: sheet.draft.timeline
            }
            Label {
                text: "If"
                font.pixelSize: AppTheme.fontTitleSmall
                font.bold: true
            }
            IndicatorMenu {
                Layout.fillWidth: true
                draft: sheet.draft
                key: "lhs-fn"
                label: "Indicator"
            }
            TickerRow {
                Layout.fillWidth: true
                draft: sheet.draft
                key: "lhs-val"
                onPickRequested: key => sheet.pickTicker(key)
            }
            DaysRow {
                visible: sheet.draft.values["lhs-fn"] !== "current-price"
                Layout.fillWidth: true
                draft: sheet.draft
                key: "lhs-window-days"
                label: "Over"
            }
            Choice {
                name: "comparator"
                options: [{value: "lt", text: "<"}, {value: "lte", text: "≤"},
                          {value: "gte", text: "≥"}, {value: "gt", text: ">"}]
                current: sheet.draft.comparator
                onChosen: value => sheet.draft.setValue("comparator", value)
            }
            Choice {
                name: "rhs"
                options: [{value: true, text: "A value"}, {value: false, text: "Another indicator"}]
                current: sheet.draft.fixedValue
                onChosen: value => sheet.draft.setFixedValue(value)
            }
            IndicatorMenu {
                visible: !sheet.draft.fixedValue
                Layout.fillWidth: true
                draft: sheet.draft
                key: "rhs-fn"
                label: "Indicator"
            }
            TickerRow {
                visible: !sheet.draft.fixedValue
                Layout.fillWidth: true
                draft: sheet.draft
                key: "rhs-val"
                onPickRequested: key => sheet.pickTicker(key)
            }
            DaysRow {
                visible: !sheet.draft.fixedValue && sheet.draft.values["rhs-fn"] !== "current-price"
                Layout.fillWidth: true
                draft: sheet.draft
                key: "rhs-window-days"
                label: "Over"
            }
            ColumnLayout {
                visible: sheet.draft.fixedValue
                Layout.fillWidth: true
                spacing: 0
                Label { text: "Value"; font.pixelSize: AppTheme.fontLabel; opacity: 0.7 }
                RowLayout {
                    Layout.fillWidth: true
                    TextField {
                        objectName: "nodeEditorValue"
                        Layout.fillWidth: true
                        text: sheet.draft.rhsValue
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        onTextEdited: sheet.draft.rhsValue = text
                    }
                    Label {
                        textFormat: Text.PlainText
                        visible: text.length > 0
                        text: sheet.draft.valueSuffix
                    }
                }
            }
        }
    }

    Component {
        id: nothingFields
        Label {
            textFormat: Text.PlainText
            text: "Nothing to edit for " + sheet.draft.step
            wrapMode: Text.Wrap
        }
    }
}
