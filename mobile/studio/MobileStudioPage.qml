import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The Studio tab's page: the open strategy as a list of blocks (or as one sentence) with its
// title bar, description, warnings and tidy offer.
//
// The back-test results are laid over or beside it: they go into `resultsLayer`, which spans the
// page, and tell the page how much room to keep free with `bottomRoom` (a bottom sheet) and
// `sideRoom` (a side panel on the right).
Page {
    id: page
    objectName: "studioPage"
    title: "Studio"

    property real bottomRoom: 0
    property real sideRoom: 0
    readonly property alias resultsLayer: resultsLayer
    readonly property alias blocks: blocks
    readonly property alias studio: studio
    readonly property int pinnedExtent: 56
    // A row's drag handle is pressed: its tool tip gives way.
    readonly property bool handlePressed: dragLayer.pressed

    // What the studio's editors and the Ask-AI page answer; the rows pass their index in the
    // block list, -1 for the strategy's top level.
    signal addBlockRequested(int row)
    signal nodeEditorRequested(int row)
    signal nodeActionsRequested(int row)
    signal deleteRequested(int row)
    signal partEditRequested(int part)
    signal descriptionEditRequested()
    signal askAiRequested(bool explain)

    StudioPage { id: studio }
    onAskAiRequested: explain => studio.askAi(explain)
    BlockListModel { id: blocks }

    // The sheets of the studio's edits, opened from the rows, the add buttons and snack bars.
    StudioSheetHost {}
    onAddBlockRequested: row => row < 0 ? StudioSheets.addToTopLevel() : StudioSheets.addInsideRow(blocks, row)
    onNodeEditorRequested: row => StudioSheets.tapRow(blocks, row)
    onNodeActionsRequested: row => StudioSheets.openRowActions(blocks, row)
    onDeleteRequested: row => StudioSheets.deleteRow(blocks, row)
    onPartEditRequested: part => studio.openPartEditor(part)
    onDescriptionEditRequested: studio.editRoot()

    background: Rectangle { color: AppTheme.surfaceDim }

    // The platform's keys for the title bar's actions, while the studio is the page shown.
    Shortcut {
        objectName: "undoShortcut"
        sequences: [StandardKey.Undo]
        enabled: page.visible && Undo.canUndo
        onActivated: studio.undo()
    }
    Shortcut {
        objectName: "redoShortcut"
        sequences: KeySequences.redo
        enabled: page.visible && Undo.canRedo
        onActivated: studio.redo()
    }
    Shortcut {
        objectName: "saveShortcut"
        sequences: [StandardKey.Save]
        enabled: page.visible && studio.unsaved
        onActivated: studio.save()
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !studio.loaded
        running: visible
    }

    Item {
        id: column
        visible: studio.loaded
        width: Math.min(880, page.width - page.sideRoom)
        x: Math.max(0, (page.width - page.sideRoom - width) / 2)
        height: page.height

        ListView {
            id: list
            objectName: "blockList"
            anchors.fill: parent
            property var page: page
            // Keyboard focus scrolls a row clear of the title bar, the pins and the results sheet.
            readonly property real coveredTop: page.pinnedExtent + pinStrip.height
            readonly property real coveredBottom: page.bottomRoom
            clip: true
            reuseItems: false
            boundsBehavior: Flickable.StopAtBounds
            model: studio.hasRows && !studio.sentenceShown ? blocks : null
            ScrollBar.vertical: ScrollBar {}

            // A newly opened strategy starts at its top; when the header changes its height the
            // list stays at its top, or else keeps the rows on screen where they are.
            property real lastOriginY: 0
            onOriginYChanged: {
                contentY = ListGestures.anchoredOffset(contentY, lastOriginY, originY)
                lastOriginY = originY
            }
            function toTop() {
                contentY = originY
                lastOriginY = originY
            }
            header: StudioHeader {
                width: list.width
                studio: page.studio
                topRoom: page.pinnedExtent
                onDescriptionEditRequested: page.descriptionEditRequested()
                onAskAiRequested: page.askAiRequested(false)
            }

            delegate: TreeRowTile {}

            footer: Item {
                width: list.width
                height: Math.max(footerBody.implicitHeight + 16,
                                 studio.hasRows ? 0 : list.height - list.headerItem.height - page.bottomRoom)
                        + page.bottomRoom
                Loader {
                    id: footerBody
                    x: 16
                    y: studio.hasRows ? 8 : 0
                    width: parent.width - 32
                    height: studio.hasRows ? implicitHeight : parent.height - page.bottomRoom
                    sourceComponent: !studio.hasRows ? emptyNotice
                                   : studio.sentenceShown ? sentenceCard : addButton
                }
            }

            // The switch between blocks and sentence starts at the top.
            onModelChanged: {
                dragLayer.cancel()
                toTop()
            }
            onCountChanged: updatePins()
            onContentYChanged: updatePins()
            function updatePins() {
                blocks.updatePins(indexAt(20, contentY + page.pinnedExtent + 1))
            }
        }
        Connections {
            target: studio
            function onOpened() {
                dragLayer.cancel()
                // Now, and again once the new rows are laid out.
                list.toTop()
                Qt.callLater(list.toTop)
            }
        }

        BlockDragLayer {
            id: dragLayer
            anchors.fill: list
            z: 1
            view: list
            blocks: page.blocks
            coveredTop: page.pinnedExtent + pinStrip.height
            onHandleClicked: row => page.nodeActionsRequested(row)
        }

        // The pinned blocks around the top row.
        PinStrip {
            id: pinStrip
            y: page.pinnedExtent
            z: 2
            width: list.width
            view: list
            blocks: page.blocks
            pinnedExtent: page.pinnedExtent
        }

        // The title bar: the title moves up into it as the page scrolls.
        ToolBar {
            id: titleBar
            z: 2
            width: list.width
            height: page.pinnedExtent
            Material.background: AppTheme.surfaceDim
            Material.elevation: list.contentY - list.originY > 8 ? AppTheme.elevationFloating : AppTheme.elevationFlat
            RowLayout {
                anchors { fill: parent; leftMargin: AppTheme.spacingL; rightMargin: AppTheme.spacingXs }
                spacing: AppTheme.spacingXs
                Label {
                    textFormat: Text.PlainText
                    objectName: "compactTitle"
                    Layout.fillWidth: true
                    text: studio.title
                    elide: Text.ElideRight
                    font.pixelSize: AppTheme.fontTitle
                    font.weight: Font.DemiBold
                    // Shown whenever the large title has scrolled up under the title bar.
                    opacity: list.headerItem && list.headerItem.y + list.headerItem.titleBottom - list.contentY
                             < page.pinnedExtent ? 1 : 0
                    // Faded only as the user scrolls: a header settling its size after a change
                    // passes through a frame where the test is briefly off.
                    Behavior on opacity { enabled: list.moving; NumberAnimation { duration: 150 } }
                }
                SaveState {
                    unsaved: studio.unsaved
                    onSaveRequested: studio.save()
                }
                IconButton {
                    objectName: "undoButton"
                    icon.source: "icons/undo.svg"
                    enabled: Undo.canUndo
                    tip: "Undo"
                    ToolTip.delay: 600
                    onClicked: studio.undo()
                }
                IconButton {
                    objectName: "redoButton"
                    icon.source: "icons/redo.svg"
                    enabled: Undo.canRedo
                    tip: "Redo"
                    ToolTip.delay: 600
                    onClicked: studio.redo()
                }
                StrategyFileMenu {
                    studio: studio
                    onExplainRequested: page.askAiRequested(true)
                }
            }
        }

    }

    Item {
        id: resultsLayer
        objectName: "resultsLayer"
        anchors.fill: parent
    }

    Component {
        id: addButton
        AddToTopLevel { onClicked: page.addBlockRequested(-1) }
    }

    Component {
        id: emptyNotice
        Item {
            implicitHeight: notice.implicitHeight
            Column {
                id: notice
                objectName: "emptyNotice"
                anchors.centerIn: parent
                width: Math.min(parent.width, 420)
                spacing: AppTheme.spacingM
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48
                    height: 48
                    sourceSize: Qt.size(96, 96)
                    source: "icons/tree.svg"
                    opacity: 0.6
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "This strategy is empty"
                    font.pixelSize: AppTheme.fontTitleLarge
                    font.weight: Font.DemiBold
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Add a block, ask the AI, or start from a sample in the Library."
                    wrapMode: Text.Wrap
                    color: page.Material.secondaryTextColor
                }
                AddToTopLevel {
                    width: parent.width
                    onClicked: page.addBlockRequested(-1)
                }
            }
        }
    }

    Component {
        id: sentenceCard
        SentenceCard {
            parts: studio.parts
            onPartTapped: index => page.partEditRequested(index)
        }
    }
}
