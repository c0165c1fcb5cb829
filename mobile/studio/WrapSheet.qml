import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The kind of block to put the chosen blocks under, and which of the blocks beside it go too.
BottomSheet {
    id: sheet
    objectName: "wrapSheet"
    startFraction: 0.70
    minFraction: 0.25
    maxFraction: 0.95

    SheetColumn {
        id: column

        Label {
            Layout.leftMargin: AppTheme.spacingXl
            Layout.bottomMargin: AppTheme.spacingS
            text: "Wrap in"
            font.pixelSize: AppTheme.fontHeadlineSmall
            font.weight: Font.Medium
        }

        Repeater {
            model: StudioSheets.wrapKinds
            delegate: ChoiceRow {
                required property var modelData
                objectName: "wrapKind_" + modelData.kind
                Layout.fillWidth: true
                glyph: modelData.glyph
                accent: modelData.accent
                title: modelData.title
                subtitle: modelData.subtitle
                subtitleWraps: false
                selected: modelData.selected
                onClicked: StudioSheets.chooseWrapKind(modelData.kind)
            }
        }

        Label {
            visible: StudioSheets.wrapCandidates.length > 0
            Layout.leftMargin: AppTheme.spacingXl
            Layout.topMargin: AppTheme.spacingL
            Layout.bottomMargin: AppTheme.spacingXs
            text: "BLOCKS TO PUT INSIDE"
            font.pixelSize: AppTheme.fontLabel
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
            color: sheet.Material.secondaryTextColor
        }

        Repeater {
            model: StudioSheets.wrapCandidates
            delegate: CheckDelegate {
                required property var modelData
                required property int index
                objectName: "wrapCandidate_" + index
                Layout.fillWidth: true
                leftPadding: AppTheme.spacingXl
                rightPadding: AppTheme.spacingXl
                text: modelData.label
                checked: modelData.chosen
                // The model decides: the last chosen block cannot be unticked.
                checkable: false
                onClicked: StudioSheets.toggleWrapCandidate(index)
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: modelData.label
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    rightPadding: 40
                }
            }
        }

        Button {
            objectName: "wrapButton"
            Layout.fillWidth: true
            Layout.leftMargin: AppTheme.spacingXl
            Layout.rightMargin: AppTheme.spacingXl
            Layout.topMargin: AppTheme.spacingL
            Layout.bottomMargin: AppTheme.spacingXl
            highlighted: true
            text: StudioSheets.wrapButtonText
            onClicked: {
                sheet.close()
                StudioSheets.wrapChosen()
            }
        }
    }
}
