import QtQuick
import QtTest
import Kestrow

TestCase {
    id: tc
    name: "MobileShell"
    when: windowShown
    width: 800
    height: 700
    visible: true

    Component {
        id: shellComponent
        MobileShell { height: 700 }
    }

    function makeShell(width) {
        const shell = createTemporaryObject(shellComponent, tc, { width: width })
        verify(shell)
        waitForRendering(shell)
        return shell
    }

    function init() {
        failOnWarning(/.?/)
        MobileNav.select(0)
    }

    function visiblePage(shell) {
        const pages = findChild(shell, "pages")
        for (let i = 0; i < pages.children.length; ++i) {
            if (pages.children[i].visible)
                return pages.children[i].objectName
        }
        return ""
    }

    function test_form_follows_width_data() {
        return [
            { tag: "599", width: 599, rail: false },
            { tag: "600", width: 600, rail: true },
            { tag: "400", width: 400, rail: false },
            { tag: "1400", width: 1400, rail: true }
        ]
    }

    function test_form_follows_width(data) {
        const shell = makeShell(data.width)
        compare(findChild(shell, "navRail").visible, data.rail)
        compare(findChild(shell, "bottomBar").visible, !data.rail)
        const pages = findChild(shell, "pages")
        compare(pages.x, data.rail ? 81 : 0)
        compare(pages.width, data.width - (data.rail ? 81 : 0))
    }

    function test_resizing_across_600_keeps_the_tab() {
        const shell = makeShell(599)
        mouseClick(findChild(shell, "bar_library"))
        compare(MobileNav.index, 2)
        compare(visiblePage(shell), "libraryPage")

        shell.width = 600
        verify(findChild(shell, "navRail").visible)
        verify(!findChild(shell, "bottomBar").visible)
        compare(MobileNav.index, 2)
        compare(findChild(shell, "rail_library").selected, true)
        compare(findChild(shell, "rail_create").selected, false)
        compare(visiblePage(shell), "libraryPage")

        shell.width = 599
        compare(findChild(shell, "bar_library").selected, true)
    }

    function test_selecting_a_destination_shows_its_page_and_keeps_the_others() {
        const shell = makeShell(900)
        const create = findChild(shell, "createPage")
        mouseClick(findChild(shell, "rail_studio"))
        compare(MobileNav.index, 1)
        compare(visiblePage(shell), "studioPage")
        mouseClick(findChild(shell, "rail_create"))
        compare(visiblePage(shell), "createPage")
        // The same page object: switching tabs never rebuilds a page.
        compare(findChild(shell, "createPage"), create)
    }

    SignalSpy {
        id: tabSpy
        target: MobileNav
        signalName: "tabChanged"
    }

    function test_selecting_the_current_tab_notifies_nobody() {
        const shell = makeShell(900)
        tabSpy.clear()
        mouseClick(findChild(shell, "rail_create"))
        compare(tabSpy.count, 0)
        mouseClick(findChild(shell, "rail_studio"))
        compare(tabSpy.count, 1)
    }

    function test_busy_badge_marks_only_studio_data() {
        return [ { tag: "rail", width: 600, prefix: "rail_" },
                 { tag: "bottom bar", width: 599, prefix: "bar_" } ]
    }

    function test_busy_badge_marks_only_studio(data) {
        const shell = makeShell(data.width)
        const badgeOf = name => findChild(findChild(shell, data.prefix + name), "badge")
        compare(badgeOf("studio").visible, false)
        Counter.set_isLoading(true)
        compare(badgeOf("studio").visible, true)
        compare(badgeOf("create").visible, false)
        compare(badgeOf("library").visible, false)
        // Selected or not, the mark stays until loading ends.
        mouseClick(findChild(shell, data.prefix + "studio"))
        compare(badgeOf("studio").visible, true)
        Counter.set_isLoading(false)
        compare(badgeOf("studio").visible, false)
    }

    function test_bottom_bar_centres_its_destinations_and_shares_the_rail_colour() {
        const shell = makeShell(599)
        const bar = findChild(shell, "bottomBar")
        compare(bar.height, 80)
        for (const name of ["create", "studio", "library"]) {
            const destination = findChild(shell, "bar_" + name)
            const group = findChild(destination, "indicator").parent
            const box = group.mapToItem(bar, 0, 0, group.width, group.height)
            const above = box.y
            const below = bar.height - box.y - box.height
            verify(above > 8, name + " sits " + above + " px below the bar's top")
            verify(Math.abs(above - below) <= 1, name + ": " + above + " above, " + below + " below")
        }
        const wide = makeShell(600)
        compare(findChild(wide, "navRail").color, bar.color)
    }
}
