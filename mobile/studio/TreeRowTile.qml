import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// One row of the block list: the indent guides and either a block card or an If branch's
// heading; it grows in and shrinks away around a fold, glows after one, and fades when its
// branch was not taken on the cursor's day.
Item {
    id: row

    required property int index
    required property int depth
    required property bool isBranch
    required property bool inactive
    required property bool leaving
    required property bool entering
    required property color background
    required property color border
    required property color accent
    required property string glyph
    required property string title
    required property string subtitle
    required property string branchLabel
    required property bool otherwise
    required property string activeChip
    required property string weightText
    required property bool unlisted
    required property int hiddenCount
    required property bool foldable
    required property bool collapsed
    required property int guideLines
    required property string levelMark
    required property bool isAsset
    required property bool flash

    // The page, for what the row's controls ask of it.
    readonly property var page: ListView.view ? ListView.view.page : null
    readonly property color errorColour: AppTheme.error

    objectName: "blockRow" + index
    width: ListView.view ? ListView.view.width : 0
    height: Math.round(body.height * shown)
    clip: shown < 1

    // 0 hidden, 1 shown plainly: the fold animation's value.
    property real shown: entering ? 0 : 1
    Component.onCompleted: if (entering) grow.start()
    onLeavingChanged: if (leaving) shrink.start()
    NumberAnimation { id: grow; target: row; property: "shown"; to: 1; duration: 400; easing.type: Easing.OutCubic }
    NumberAnimation { id: shrink; target: row; property: "shown"; to: 0; duration: 400; easing.type: Easing.OutCubic }

    Item {
        id: body
        width: row.width
        height: row.isBranch ? 44 : 70
        opacity: Math.max(0, Math.min(1, row.shown)) * (row.inactive ? 0.4 : 1)
        Behavior on opacity { enabled: row.shown >= 1; NumberAnimation { duration: 200 } }
        transform: [
            Translate { y: -(1 - row.shown) * 36 },
            Scale { origin.x: body.width / 2; origin.y: 0; xScale: 0.88 + 0.12 * row.shown; yScale: 0.88 + 0.12 * row.shown }
        ]

        Row {
            id: guides
            x: 16
            height: parent.height
            Repeater {
                model: row.guideLines
                Item {
                    width: 14
                    height: guides.height
                    Rectangle { x: 6; width: 1; height: parent.height; color: AppTheme.outlineSoft }
                }
            }
            Label {
                id: levelLabel
                textFormat: Text.PlainText
                visible: row.levelMark.length > 0
                // As wide for L10 as for L9, so that cards do not shift from one level to the next.
                width: visible ? Math.max(implicitWidth, markRoom.advanceWidth) + 6 : 0
                anchors.verticalCenter: parent.verticalCenter
                text: row.levelMark
                font.pixelSize: AppTheme.fontCaption
                color: row.Material.secondaryTextColor
                TextMetrics { id: markRoom; font: levelLabel.font; text: "L00" }
            }
        }

        // The glow after a fold: a halo fading out over 650 ms.
        Rectangle {
            id: halo
            anchors.fill: tile
            anchors.margins: -AppTheme.spacingTight * opacity
            radius: AppTheme.radiusL
            color: Qt.alpha(row.isBranch ? AppTheme.condition : row.accent, 0.35)
            opacity: 0
            NumberAnimation on opacity { id: glow; running: false; from: 1; to: 0; duration: 650 }
        }
        Connections {
            target: row
            function onFlashChanged() { if (row.flash) glow.restart() }
        }
        Component.onCompleted: if (row.flash) glow.restart()

        Loader {
            id: tile
            objectName: "rowTile"
            // The row by keyboard (see keyActivate); its buttons come after it in the Tab order.
            activeFocusOnTab: true
            readonly property bool visualFocus: activeFocus
            Accessible.role: Accessible.Button
            Accessible.name: row.isBranch ? row.branchLabel : row.title
            Keys.onReturnPressed: row.keyActivate(false)
            Keys.onEnterPressed: row.keyActivate(false)
            Keys.onSpacePressed: row.keyActivate(false)
            Keys.onMenuPressed: row.keyActivate(true)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
                    row.keyActivate(true)
                    event.accepted = true
                }
            }
            anchors { left: guides.right; right: parent.right; rightMargin: AppTheme.spacingL; top: parent.top; bottom: parent.bottom; bottomMargin: row.isBranch ? AppTheme.spacingXs : AppTheme.spacingS }
            sourceComponent: row.isBranch ? heading : card
        }
    }

    Component {
        id: foldButton
        ToolButton {
            objectName: "fold"
            implicitWidth: 32
            implicitHeight: 32
            padding: AppTheme.spacingXs
            icon.source: "icons/chevron_down.svg"
            icon.width: 18
            icon.height: 18
            rotation: row.collapsed ? -90 : 0
            Behavior on rotation { NumberAnimation { duration: 150 } }
            ToolTip.text: row.collapsed ? "Expand" : "Collapse"
            Accessible.name: ToolTip.text
            // Shown by a tip of its own: the shared one kept the text it opened with, so after a
            // click it went on reading "Expand" over an unfolded block.
            ToolTip {
                objectName: "foldTip"
                visible: parent.hovered
                delay: 600
                text: parent.ToolTip.text
            }
            onClicked: row.ListView.view.model.toggleFold(row.index)
        }
    }

    // A row by keyboard: Tab reaches it, Return or Space does what a tap does, and the Menu key
    // or Shift+F10 opens its actions (copy, delete, move, wrap and the rest) as a right click
    // does. The focus ring shows on it.
    function keyActivate(menu) {
        if (!row.page) return
        if (menu || row.isAsset || (row.isBranch && row.otherwise)) row.page.nodeActionsRequested(row.index)
        else row.page.nodeEditorRequested(row.index)
    }
    Component {
        id: heading
        Item {
            // A mouse area rather than tap handlers: it takes the press, so a tap meant for a
            // button on the row, or for a sheet over it, never reaches the row too.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    if (!row.page) return
                    if (mouse.button === Qt.RightButton) row.page.nodeActionsRequested(row.index)
                    else if (!row.otherwise) row.page.nodeEditorRequested(row.index)
                }
                onPressAndHold: mouse => { if (row.page && mouse.button === Qt.LeftButton) row.page.nodeActionsRequested(row.index) }
            }
            RowLayout {
                anchors.fill: parent
                spacing: AppTheme.spacingXs
                Loader {
                    Layout.preferredWidth: 32
                    sourceComponent: row.foldable ? foldButton : null
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: row.activeChip.length === 0
                    Layout.maximumWidth: parent.width - 120
                    text: row.branchLabel
                    elide: Text.ElideRight
                    font.pixelSize: AppTheme.fontBody
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                    color: row.otherwise ? row.Material.secondaryTextColor : AppTheme.condition
                }
                Rectangle {
                    objectName: "activeChip"
                    visible: row.activeChip.length > 0
                    implicitWidth: chipLabel.implicitWidth + 14
                    implicitHeight: 22
                    radius: height / 2
                    color: AppTheme.gainContainer
                    Label {
                        id: chipLabel
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: row.activeChip
                        font.pixelSize: AppTheme.fontLabel
                        color: AppTheme.onGainContainer
                    }
                }
                Loader {
                    sourceComponent: row.collapsed && row.hiddenCount > 0 ? hiddenBadge : null
                }
                Item { Layout.fillWidth: row.activeChip.length > 0 }
                ToolButton {
                    objectName: "addHere"
                    implicitWidth: 36
                    implicitHeight: 36
                    icon.source: "icons/add_circle.svg"
                    icon.width: 20
                    icon.height: 20
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Add a block here"
                    Accessible.name: ToolTip.text
                    onClicked: if (row.page) row.page.addBlockRequested(row.index)
                }
            }
        }
    }

    Component { id: hiddenBadge; HiddenBadge { count: row.hiddenCount } }

    Component {
        id: card
        Rectangle {
            id: cardBox
            objectName: "blockCard"
            radius: AppTheme.radiusM
            color: row.background
            border.color: row.unlisted ? row.errorColour : row.border
            border.width: 1

            HoverHandler { id: hover }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    if (!row.page) return
                    if (mouse.button === Qt.RightButton || row.isAsset) row.page.nodeActionsRequested(row.index)
                    else row.page.nodeEditorRequested(row.index)
                }
                onPressAndHold: mouse => { if (row.page && mouse.button === Qt.LeftButton) row.page.nodeActionsRequested(row.index) }
            }

            RowLayout {
                anchors { fill: parent; leftMargin: AppTheme.spacingSnug; rightMargin: AppTheme.spacingXs }
                spacing: AppTheme.spacingSnug
                Rectangle {
                    Layout.preferredWidth: 34
                    Layout.preferredHeight: 34
                    radius: 9
                    color: row.accent
                    Label {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: row.glyph
                        color: AppTheme.onPrimary
                        font.pixelSize: row.glyph.length > 2 ? AppTheme.fontCaption : AppTheme.fontSubtitle
                        font.weight: Font.DemiBold
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Label {
                        textFormat: Text.PlainText
                        objectName: "blockTitle"
                        Layout.fillWidth: true
                        text: row.title
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        font.pixelSize: AppTheme.fontSubtitle
                        font.weight: Font.Medium
                        color: AppTheme.textBody
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        visible: row.subtitle.length > 0
                        text: row.unlisted ? "Not a symbol Kestrow knows" : row.subtitle
                        color: row.unlisted ? row.errorColour : AppTheme.textMuted
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: AppTheme.fontLabel
                    }
                }
                Row {
                    objectName: "hoverActions"
                    visible: hover.hovered
                    spacing: 0
                    Repeater {
                        model: [
                            { tip: "Copy", icon: "copy", act: "copy" },
                            { tip: "Delete", icon: "bin", act: "delete" },
                            { tip: "More", icon: "more", act: "more" }
                        ]
                        ToolButton {
                            required property var modelData
                            objectName: "hover_" + modelData.act
                            implicitWidth: 30
                            implicitHeight: 30
                            padding: AppTheme.spacingXs
                            icon.source: "icons/" + modelData.icon + ".svg"
                            icon.width: 16
                            icon.height: 16
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: modelData.tip
                            Accessible.name: ToolTip.text
                            onClicked: {
                                if (modelData.act === "copy") row.ListView.view.model.copyBlock(row.index)
                                else if (!row.page) return
                                else if (modelData.act === "delete") row.page.deleteRequested(row.index)
                                else row.page.nodeActionsRequested(row.index)
                            }
                        }
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    visible: row.weightText.length > 0
                    text: row.weightText
                    font.weight: Font.DemiBold
                    color: AppTheme.weightBlockAccent
                }
                Loader {
                    sourceComponent: !row.isAsset && row.collapsed && row.hiddenCount > 0 ? hiddenBadge : null
                }
                Loader {
                    Layout.preferredWidth: row.foldable ? 32 : 4
                    sourceComponent: row.foldable ? foldButton : null
                }
                Item {
                    id: handle
                    objectName: "dragHandle"
                    Layout.preferredWidth: 28
                    Layout.fillHeight: true
                    Image {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        sourceSize: Qt.size(36, 36)
                        source: "icons/drag.svg"
                        opacity: 0.7
                    }
                    // The press itself is taken by the page's drag area (BlockDragLayer), which
                    // outlives this row while the list scrolls under a drag.
                    HoverHandler { id: handleHover; cursorShape: Qt.OpenHandCursor }
                    ToolTip.visible: handleHover.hovered && !(row.page && row.page.handlePressed)
                    ToolTip.delay: 600
                    ToolTip.text: "Drag to move"
                }
            }
        }
    }
}
