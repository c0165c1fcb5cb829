import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// What the studio page shows above the blocks: the large title, the description, the bar that
// opens the AI assistant, the problems warning, the tidy offer and the switch between the block
// view and the sentence view.
Column {
    id: header

    required property StudioPage studio
    // The room the title bar covers at the top.
    property real topRoom: 0
    // Where the large title ends, from the header's top: above this line scrolled away, the
    // title bar shows the small title.
    readonly property real titleBottom: bigTitle.y + bigTitle.height

    signal descriptionEditRequested()
    signal askAiRequested()

    spacing: AppTheme.spacingM
    Item { width: 1; height: header.topRoom - header.spacing }
    Label {
        id: bigTitle
        textFormat: Text.PlainText
        objectName: "studioTitle"
        x: 16
        width: parent.width - 32
        text: header.studio.title
        font.pixelSize: AppTheme.fontDisplay
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: AppTheme.textTitle
    }
    TapCard {
        objectName: "studioDescription"
        x: 16
        width: parent.width - 32
        padding: 0
        // Named by what it shows; a tap edits it.
        text: header.studio.description.length > 0 ? header.studio.description : "Add a description…"
        Accessible.description: "Edits the description"
        background: null
        contentItem: Label {
            textFormat: Text.PlainText
            text: parent.text
            color: header.Material.secondaryTextColor
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        onClicked: header.descriptionEditRequested()
    }
    TapCard {
        objectName: "askAiBar"
        x: 16
        width: parent.width - 32
        height: 44
        leftPadding: AppTheme.spacingCard
        text: hint.text
        frame.radius: height / 2
        frame.fill: AppTheme.surface
        frame.outline: AppTheme.border
        onClicked: header.askAiRequested()
        contentItem: Row {
            spacing: AppTheme.spacingSnug
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                sourceSize: Qt.size(40, 40)
                source: "icons/sparkle.svg"
            }
            Label {
                id: hint
                anchors.verticalCenter: parent.verticalCenter
                text: "Ask AI to explain or change it…"
                color: header.Material.secondaryTextColor
                elide: Text.ElideRight
            }
        }
    }
    Warning {
        objectName: "problemsWarning"
        x: 16
        width: parent.width - 32
        visible: header.studio.problemsText.length > 0
        text: header.studio.problemsText
    }
    TidyCard {
        x: 16
        width: parent.width - 32
        visible: header.studio.tidyCardShown
        count: header.studio.tidyCount
        onTidy: header.studio.tidyUp()
        onNotNow: header.studio.dismissTidy()
    }
    Row {
        objectName: "studio-view-toggle"
        x: 16
        visible: header.studio.sentenceOffered
        spacing: 0
        ButtonGroup { id: viewChoice }
        Repeater {
            model: [
                { label: "Blocks", icon: "tree", sentence: false },
                { label: "Sentence", icon: "lines", sentence: true }
            ]
            Button {
                required property var modelData
                required property int index
                objectName: "view_" + modelData.label
                text: modelData.label
                icon.source: "icons/" + modelData.icon + ".svg"
                icon.width: 16
                icon.height: 16
                checkable: true
                checked: StudioState.sentenceView === modelData.sentence
                ButtonGroup.group: viewChoice
                flat: true
                Material.elevation: AppTheme.elevationFlat
                Material.foreground: checked ? Material.primary : Material.secondaryTextColor
                background: Rectangle {
                    implicitHeight: 36
                    color: parent.checked ? Qt.alpha(parent.Material.primary, 0.12) : "transparent"
                    border.color: AppTheme.borderStrong
                }
                topInset: 0
                bottomInset: 0
                onClicked: header.studio.chooseSentenceView(modelData.sentence)
            }
        }
    }
    // The gap between the header and the first block (with the spacing above it; a column leaves
    // out an item of no height).
    Item { width: 1; height: 4 }
}
