import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The Library tab: the user's own strategies, a search over every strategy by words and
// tickers, a new empty strategy, and Settings. Pulling the list down reads the files again.
Page {
    id: page
    objectName: "libraryPage"
    title: "Library"

    MobileLibraryModel { id: library }

    header: ToolBar {
        Material.background: page.Material.backgroundColor
        Material.foreground: page.Material.foreground
        height: 64
        RowLayout {
            anchors { fill: parent; leftMargin: AppTheme.spacingWide; rightMargin: AppTheme.spacingS }
            Label {
                Layout.fillWidth: true
                text: "Library"
                // Large at the top, toolbar-sized once the list has scrolled by 48 pixels.
                font.pixelSize: AppTheme.fontDisplay - (AppTheme.fontDisplay - AppTheme.fontHeadlineSmall) * Math.min(1, Math.max(0, list.contentY - list.originY) / 48)
                font.weight: Font.DemiBold
            }
            IconButton {
                objectName: "newStrategyButton"
                icon.source: "../common/icons/plus.svg"
                tip: "New strategy"
                onClicked: library.newStrategy()
            }
            IconButton {
                objectName: "librarySettingsButton"
                icon.source: "../common/icons/settings.svg"
                tip: "Settings"
                onClicked: PageRoutes.openSettings()
            }
        }
    }

    ListView {
        id: list
        objectName: "libraryList"
        anchors.fill: parent
        model: library
        spacing: AppTheme.spacingSnug
        // Cards and the search bar keep a readable width in a wide window.
        readonly property real cardWidth: Math.min(width - 32, 868)
        readonly property real cardX: (width - cardWidth) / 2
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        reuseItems: false
        // No current card: the list would give a new current card the focus, taking it from
        // the search field after the first keystroke.
        currentIndex: -1
        // Every card is made up front, so that Tab finds the next one however quickly it is
        // pressed (a list makes the rows beyond its view a moment after they are needed).
        cacheBuffer: Math.max(320, count * 120)
        // Pulled down from the top by more than refreshPull pixels, however quickly: read the
        // files again once it is let go. The pull is the pointer's own travel (pullWatch):
        // the content lags it, by the drag threshold and by half beyond the top, and by more
        // the quicker the pull.
        readonly property real refreshPull: 100
        property real pulled: 0
        property bool refreshing: false
        function refreshNow() {
            refreshing = true
            // Drawn with the indicator spinning before the files are read.
            Qt.callLater(() => {
                library.refresh()
                refreshDone.restart()
            })
        }
        Timer {
            id: refreshDone
            interval: 300
            onTriggered: list.refreshing = false
        }

        header: Column {
            property alias searchField: search
            width: list.width
            leftPadding: list.cardX
            topPadding: AppTheme.spacingL
            bottomPadding: AppTheme.spacingL
            spacing: AppTheme.spacingM
            TextField {
                id: search
                objectName: "librarySearch"
                width: list.cardWidth
                placeholderText: "Search strategies or tickers"
                // The clear button takes as much room on the right as the search icon on the left.
                leftPadding: searchIcon.x + searchIcon.width + AppTheme.spacingS
                rightPadding: library.searching ? leftPadding : AppTheme.spacingM
                text: library.query
                onTextEdited: library.query = text
                onAccepted: focus = false
                Icon {
                    id: searchIcon
                    glyph: "search"
                    color: page.Material.hintTextColor
                    anchors { left: parent.left; leftMargin: AppTheme.spacingM; verticalCenter: parent.verticalCenter }
                }
                IconButton {
                    objectName: "clearSearch"
                    visible: library.searching
                    icon.source: "../common/icons/close.svg"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    tip: "Clear search"
                    onClicked: library.query = ""
                }
            }
            Label {
                textFormat: Text.PlainText
                objectName: "librarySummary"
                width: list.cardWidth
                text: library.summary
                color: page.Material.hintTextColor
                wrapMode: Text.Wrap
            }
        }

        delegate: Item {
            id: slot
            required property var model
            required property int index
            width: list.width
            height: loader.height
            Loader {
                id: loader
                // A card swiped aside stays inside its column instead of sliding over the margin.
                clip: true
                x: list.cardX
                width: list.cardWidth
                sourceComponent: slot.model.own ? ownCard : sampleCard
                property var row: slot.model
            }
        }

        footer: Item {
            width: list.width
            height: list.count === 0 ? Math.max(240, list.height - (list.headerItem ? list.headerItem.height : 0)) : 24
            ColumnLayout {
                visible: list.count === 0
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: AppTheme.spacingS
                Label {
                    textFormat: Text.PlainText
                    objectName: "libraryEmpty"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: library.searching ? "Try a ticker such as SPY, or fewer words"
                                            : "No strategies of your own yet"
                    font.pixelSize: library.searching ? AppTheme.fontBodyLarge : AppTheme.fontTitle
                }
                Button {
                    objectName: "browseSamples"
                    visible: !library.searching
                    Layout.alignment: Qt.AlignHCenter
                    flat: true
                    icon.source: "../common/icons/compass.svg"
                    text: "Browse samples in Discover"
                    onClicked: MobileNav.select(0)
                }
            }
        }
    }

    // Watches the pointer over the list without taking it from the list.
    Item {
        anchors.fill: list
        z: 1
        PointHandler {
            id: pullWatch
            property bool fromTop: false
            onActiveChanged: {
                if (active) {
                    fromTop = list.contentY - list.originY <= 1 && !list.refreshing
                    list.pulled = 0
                } else {
                    if (fromTop && list.pulled > list.refreshPull) list.refreshNow()
                    list.pulled = 0
                }
            }
            onPointChanged: {
                if (active && fromTop)
                    list.pulled = Math.max(list.pulled, point.position.y - point.pressPosition.y)
            }
        }
    }

    // Shown while the list is pulled down and while the files are read again: it fills as the
    // pull nears the point where letting go refreshes.
    BusyIndicator {
        id: pullIndicator
        objectName: "refreshIndicator"
        readonly property real progress: Math.min(1, list.pulled / list.refreshPull)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8 + Math.min(list.refreshPull, Math.max(0, list.originY - list.contentY)) / 2
        width: 40
        height: 40
        visible: list.refreshing || list.pulled > 8
        running: list.refreshing || progress >= 1
        opacity: list.refreshing ? 1 : 0.3 + 0.7 * progress
    }

    Shortcut {
        objectName: "findShortcut"
        sequences: [StandardKey.Find]
        enabled: page.visible
        onActivated: {
            list.positionViewAtBeginning()
            list.headerItem.searchField.forceActiveFocus(Qt.ShortcutFocusReason)
        }
    }

    Component {
        id: sampleCard
        SampleCard { row: parent ? parent.row : ({}) }
    }
    // Own strategies can be swiped away only while not searching.
    Component {
        id: ownCard
        LibraryCard {
            id: own
            objectName: "ownCard"
            row: parent ? parent.row : ({})
            deletable: !library.searching
            onDeleteRequested: library.deleteStrategy(field("path"))
            Connections {
                target: library
                function onDeleteDeclined(path) { if (path === own.field("path")) own.swipe.close() }
            }
        }
    }
}
