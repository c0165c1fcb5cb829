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
            clip: true
            reuseItems: false
            boundsBehavior: Flickable.StopAtBounds
            model: studio.hasRows && !studio.sentenceShown ? blocks : null
            ScrollBar.vertical: ScrollBar {}

            // Until the user scrolls, the page stays at its top while the header settles its size.
            property bool userScrolled: false
            onMovementStarted: userScrolled = true
            header: Column {
                id: headerColumn
                width: list.width
                spacing: 12
                onHeightChanged: list.toTop()
                Item { width: 1; height: page.pinnedExtent - 12 }
                Label {
                    id: bigTitle
                    objectName: "studioTitle"
                    x: 16
                    width: parent.width - 32
                    text: studio.title
                    font.pixelSize: AppTheme.fontDisplay
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: AppTheme.textTitle
                }
                Label {
                    objectName: "studioDescription"
                    x: 16
                    width: parent.width - 32
                    text: studio.description.length > 0 ? studio.description : "Add a description…"
                    color: page.Material.secondaryTextColor
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    TapHandler { onTapped: page.descriptionEditRequested() }
                }
                Rectangle {
                    objectName: "askAiBar"
                    x: 16
                    width: parent.width - 32
                    height: 44
                    radius: 22
                    color: AppTheme.surface
                    border.color: AppTheme.border
                    Row {
                        anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                        spacing: 10
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            sourceSize: Qt.size(40, 40)
                            source: "icons/sparkle.svg"
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Ask AI to explain or change it…"
                            color: page.Material.secondaryTextColor
                            elide: Text.ElideRight
                        }
                    }
                    TapHandler { onTapped: page.askAiRequested(false) }
                }
                Warning {
                    objectName: "problemsWarning"
                    x: 16
                    width: parent.width - 32
                    visible: studio.problemsText.length > 0
                    text: studio.problemsText
                }
                TidyCard {
                    x: 16
                    width: parent.width - 32
                    visible: studio.tidyCardShown
                    count: studio.tidyCount
                    onTidy: studio.tidyUp()
                    onNotNow: studio.dismissTidy()
                }
                Row {
                    objectName: "studio-view-toggle"
                    x: 16
                    visible: studio.sentenceOffered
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
                            Material.elevation: 0
                            Material.foreground: checked ? Material.primary : Material.secondaryTextColor
                            background: Rectangle {
                                implicitHeight: 36
                                color: parent.checked ? Qt.alpha(parent.Material.primary, 0.12) : "transparent"
                                border.color: AppTheme.borderStrong
                            }
                            topInset: 0
                            bottomInset: 0
                            onClicked: studio.chooseSentenceView(modelData.sentence)
                        }
                    }
                }
                Item { width: 1; height: 0 }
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

            // A new strategy, or the switch between blocks and sentence, starts at the top.
            onModelChanged: {
                userScrolled = false
                toTop()
            }
            onCountChanged: {
                toTop()
                updatePins()
            }
            onOriginYChanged: toTop()
            function toTop() {
                if (!userScrolled) contentY = originY
            }
            onContentYChanged: updatePins()
            function updatePins() {
                blocks.updatePins(indexAt(20, contentY + page.pinnedExtent + 1))
            }
        }

        // The pinned blocks around the top row.
        Rectangle {
            id: pinStrip
            objectName: "pinStrip"
            y: page.pinnedExtent
            width: list.width
            height: blocks.pins.length > 0 ? pinColumn.implicitHeight + 8 : 0
            Behavior on height { NumberAnimation { duration: 150 } }
            clip: true
            color: AppTheme.surfaceTranslucent
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.border; visible: parent.height > 0 }
            Column {
                id: pinColumn
                y: 4
                width: parent.width
                Repeater {
                    model: blocks.pins
                    ItemDelegate {
                        required property var modelData
                        required property int index
                        objectName: "pin" + index
                        x: 16 + 6 * index
                        width: pinColumn.width - x - 16
                        height: 30
                        padding: 4
                        contentItem: RowLayout {
                            spacing: 8
                            Label { text: "L" + modelData.depth; font.pixelSize: AppTheme.fontCaption; color: AppTheme.textMuted }
                            Label {
                                Layout.fillWidth: true
                                text: modelData.label
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: AppTheme.fontBody
                            }
                            Image { width: 14; height: 14; sourceSize: Qt.size(28, 28); source: "icons/arrow_up.svg" }
                        }
                        onClicked: page.scrollToRow(blocks.indexOfPin(index), 0)
                    }
                }
            }
        }

        // The title bar: the title moves up into it as the page scrolls.
        ToolBar {
            id: titleBar
            width: list.width
            height: page.pinnedExtent
            Material.background: AppTheme.surfaceDim
            Material.elevation: list.contentY - list.originY > 8 ? 2 : 0
            RowLayout {
                anchors { fill: parent; leftMargin: 16; rightMargin: 4 }
                spacing: 4
                Label {
                    objectName: "compactTitle"
                    Layout.fillWidth: true
                    text: studio.title
                    elide: Text.ElideRight
                    font.pixelSize: AppTheme.fontTitle
                    font.weight: Font.DemiBold
                    opacity: list.contentY - list.originY > 60 ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 150 } }
                }
                SaveState {
                    unsaved: Undo.somethingChanged
                    onSaveRequested: studio.save()
                }
                ToolButton {
                    objectName: "undoButton"
                    icon.source: "icons/undo.svg"
                    enabled: Undo.canUndo
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Undo"
                    onClicked: studio.undo()
                }
                ToolButton {
                    objectName: "redoButton"
                    icon.source: "icons/redo.svg"
                    enabled: Undo.canRedo
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Redo"
                    onClicked: studio.redo()
                }
                StrategyFileMenu {
                    studio: studio
                    onExplainRequested: page.askAiRequested(true)
                }
            }
        }

        // Drag reordering: the lifted row, the line where it will land, and the scroll at the
        // list's edges.
        Rectangle {
            id: dropLine
            objectName: "dropLine"
            visible: page.dragFrom >= 0 && page.dropBefore >= 0
            width: list.width - 32
            x: 16
            height: 3
            radius: 1.5
            color: page.Material.primary
            y: page.dropLineY() - 1
            // The drop glow.
            Rectangle {
                anchors.centerIn: parent
                width: parent.width + 8
                height: 12
                radius: 6
                color: Qt.alpha(page.Material.primary, 0.18)
            }
        }
        Rectangle {
            id: proxy
            objectName: "dragProxy"
            visible: page.dragFrom >= 0
            x: 24
            width: list.width - 48
            height: 56
            radius: 12
            color: AppTheme.surface
            border.color: page.Material.primary
            opacity: 0.95
            property alias text: proxyLabel.text
            Label {
                id: proxyLabel
                anchors { left: parent.left; leftMargin: 16; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                elide: Text.ElideRight
                font.pixelSize: AppTheme.fontSubtitle
                font.weight: Font.Medium
            }
        }
        Timer {
            id: edgeScroll
            property real speed: 0
            interval: 16
            repeat: true
            running: page.dragFrom >= 0 && speed !== 0
            onTriggered: {
                const top = list.originY
                const bottom = list.originY + list.contentHeight - list.height
                list.contentY = Math.max(top, Math.min(bottom, list.contentY + speed))
                page.placeDrop(page.dragY)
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
                spacing: 12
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
        Rectangle {
            objectName: "sentenceCard"
            implicitHeight: sentenceColumn.implicitHeight + 32
            radius: 12
            color: AppTheme.surface
            border.color: AppTheme.border
            Column {
                id: sentenceColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                Label {
                    text: "TAP A HIGHLIGHTED PART TO CHANGE IT"
                    font.pixelSize: AppTheme.fontCaption
                    font.letterSpacing: 0.8
                    color: page.Material.secondaryTextColor
                }
                PlainSentence {
                    width: parent.width
                    parts: studio.parts
                    onPartTapped: index => page.partEditRequested(index)
                }
                Label {
                    width: parent.width
                    text: "To add, remove or move blocks, switch to Blocks."
                    wrapMode: Text.Wrap
                    color: page.Material.secondaryTextColor
                    font.pixelSize: AppTheme.fontBody
                }
            }
        }
    }

    // ---- drag reordering ----
    property int dragFrom: -1
    property int dropBefore: -1
    property real dragY: 0

    function beginDrag(row) {
        dragFrom = row
        dropBefore = -1
        const item = list.itemAtIndex(row)
        proxy.text = item ? item.title : ""
    }
    function moveDrag(sceneY) {
        const inList = list.mapFromItem(null, 0, sceneY).y
        dragY = inList
        proxy.y = inList - proxy.height / 2
        const zone = 60
        edgeScroll.speed = inList < zone ? -50 * (zone - inList) / zone * 0.3
                         : inList > list.height - zone ? 50 * (inList - (list.height - zone)) / zone * 0.3 : 0
        placeDrop(inList)
    }
    function placeDrop(inList) {
        const y = list.contentY + inList
        let index = list.indexAt(list.width / 2, y)
        if (index < 0) {
            const first = list.itemAtIndex(0)
            index = first && y < first.y ? 0 : list.count
        } else {
            const item = list.itemAtIndex(index)
            if (y > item.y + item.height / 2) index += 1
        }
        dropBefore = index
    }
    function dropLineY() {
        if (dropBefore < 0) return 0
        const item = list.itemAtIndex(Math.min(dropBefore, list.count - 1))
        if (!item) return 0
        return (dropBefore < list.count ? item.y : item.y + item.height) - list.contentY
    }
    function endDrag() {
        const from = dragFrom
        const to = dropBefore
        dragFrom = -1
        dropBefore = -1
        edgeScroll.speed = 0
        if (from >= 0 && to >= 0) blocks.reorder(from, to)
    }

    // ---- scrolling to a pinned block ----
    NumberAnimation { id: scroller; target: list; property: "contentY"; easing.type: Easing.OutCubic }
    property int scrollRow: -1
    property int scrollAttempt: 0
    Connections {
        target: scroller
        function onFinished() { page.finishScroll() }
    }

    function firstBuiltRow() {
        for (let i = Math.max(0, list.indexAt(20, list.contentY + 1)); i < list.count; ++i)
            if (list.itemAtIndex(i)) return i
        return -1
    }
    function clampedY(y) {
        return Math.max(list.originY, Math.min(list.originY + list.contentHeight - list.height, y))
    }
    function scrollToRow(row, attempt) {
        if (row < 0) return
        const j = firstBuiltRow()
        if (j < 0) return
        const target = list.itemAtIndex(j).y + blocks.estimatedDistance(j, row) - page.pinnedExtent - 118
        scrollRow = row
        scrollAttempt = attempt
        scroller.stop()
        scroller.duration = 300
        scroller.easing.type = Easing.OutCubic
        scroller.to = clampedY(target)
        scroller.start()
    }
    function finishScroll() {
        const row = scrollRow
        if (row < 0) return
        scrollRow = -1
        const item = list.itemAtIndex(row)
        if (!item) {
            if (scrollAttempt < 3) scrollToRow(row, scrollAttempt + 1)
            return
        }
        const error = item.y - list.contentY - (page.pinnedExtent + 118)
        if (Math.abs(error) <= 2) return
        scroller.duration = 150
        scroller.easing.type = Easing.OutQuad
        scroller.to = clampedY(list.contentY + error)
        scroller.start()
    }
}
