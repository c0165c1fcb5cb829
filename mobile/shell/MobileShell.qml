import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The screen under every other: the Create, Studio and Library pages with a side rail from 600
// logical pixels of width and a bottom bar below that.
Item {
    id: shell
    objectName: "mobileShell"

    // Marks the Studio destination while a back-test loads.
    readonly property bool studioBusy: Counter.loading
    readonly property bool wide: width >= 600
    // The rail and the bottom bar share one container colour: the surface with a touch of the
    // primary colour.
    readonly property color navColor: Qt.tint(Material.backgroundColor, AppTheme.primaryWash)

    // First, so that the auto-run is attached before the pages are made.
    MobileShellSession {}

    readonly property var destinations: [
        { label: "Create", icon: "create" },
        { label: "Studio", icon: "studio" },
        { label: "Library", icon: "library" }
    ]

    Rectangle {
        id: navRail
        objectName: "navRail"
        visible: shell.wide
        width: 80
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        color: shell.navColor

        Column {
            anchors { top: parent.top; topMargin: AppTheme.spacingM; horizontalCenter: parent.horizontalCenter }
            spacing: AppTheme.spacingM
            Repeater {
                model: shell.destinations
                NavDestination {
                    objectName: "rail_" + modelData.icon
                    width: navRail.width
                    label: modelData.label
                    iconName: modelData.icon
                    selected: MobileNav.index === index
                    badge: index === 1 && shell.studioBusy
                    onClicked: MobileNav.select(index)
                }
            }
        }
    }

    Rectangle {
        id: railDivider
        visible: shell.wide
        width: 1
        anchors { left: navRail.right; top: parent.top; bottom: parent.bottom }
        color: AppTheme.outlineSoft
    }

    StackLayout {
        id: pages
        objectName: "pages"
        currentIndex: MobileNav.index
        anchors {
            left: shell.wide ? railDivider.right : parent.left
            right: parent.right
            top: parent.top
            bottom: shell.wide ? parent.bottom : bottomBar.top
        }
        MobileCreatePage {}
        MobileStudioPage {
            id: studioPage
            bottomRoom: studioResults.bottomRoom
            sideRoom: studioResults.sideRoom
            MobileResultsSheet {
                id: studioResults
                parent: studioPage.resultsLayer
                anchors.fill: parent
            }
        }
        MobileLibraryPage {}
    }

    Rectangle {
        id: bottomBar
        objectName: "bottomBar"
        visible: !shell.wide
        height: visible ? 80 : 0
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        color: shell.navColor

        Row {
            anchors.fill: parent
            Repeater {
                model: shell.destinations
                NavDestination {
                    objectName: "bar_" + modelData.icon
                    width: bottomBar.width / 3
                    height: bottomBar.height
                    label: modelData.label
                    iconName: modelData.icon
                    selected: MobileNav.index === index
                    badge: index === 1 && shell.studioBusy
                    onClicked: MobileNav.select(index)
                }
            }
        }
    }
}
