import QtQuick
import QtTest
import QtQuick.Controls
import Kestrow

// The three pages' main paths in a real scene: the Library's search, Settings once the store is
// read, and the Create page's request card.
TestCase {
    id: tc
    name: "Pages"
    when: windowShown
    width: 800
    height: 800
    visible: true

    Component { id: libraryComponent; MobileLibraryPage { width: 800; height: 800 } }
    Component { id: settingsComponent; MobileSettingsPage { width: 800; height: 800 } }
    Component { id: createComponent; MobileCreatePage { width: 800; height: 800 } }
    Component {
        id: cardComponent
        LibraryCard {
            width: 600
            row: ({ path: "my_strat_files/Mine.json", title: "Mine", subtitle: "", open: false,
                    hasFigures: false, values: [] })
        }
    }
    SignalSpy { id: deleteSpy; signalName: "deleteRequested" }

    function init() {
        failOnWarning(/.?/)
    }

    function test_library_search_lists_samples_and_clears() {
        const page = createTemporaryObject(libraryComponent, tc)
        waitForRendering(page)
        const search = findChild(page, "librarySearch")
        const summary = findChild(page, "librarySummary")
        compare(findChild(page, "clearSearch").visible, false)
        search.forceActiveFocus()
        keyClick("z"); keyClick("z"); keyClick("q"); keyClick("x")
        tryCompare(summary, "text", "No strategies match \u201Czzqx\u201D")
        compare(findChild(page, "libraryEmpty").text, "Try a ticker such as SPY, or fewer words")
        verify(findChild(page, "clearSearch").visible)
        mouseClick(findChild(page, "clearSearch"))
        compare(search.text, "")
        verify(summary.text === "Strategies you save show up here." || summary.text.endsWith("strateg" + (summary.text.startsWith("1 ") ? "y" : "ies")))
    }

    // Dragged with the mouse from right to left, an own card is swiped away and asks for its
    // deletion; a card that is not deletable does not move.
    function test_library_card_swipes_away_with_the_mouse() {
        const card = createTemporaryObject(cardComponent, tc, { deletable: true })
        deleteSpy.clear()
        deleteSpy.target = card
        waitForRendering(card)
        mousePress(card, 560, card.height / 2)
        for (let x = 540; x >= 20; x -= 20)
            mouseMove(card, x, card.height / 2, 10)
        mouseRelease(card, 20, card.height / 2)
        tryCompare(deleteSpy, "count", 1)
        compare(card.swipe.complete, true)

        const fixed = createTemporaryObject(cardComponent, tc, { deletable: false })
        deleteSpy.clear()
        deleteSpy.target = fixed
        waitForRendering(fixed)
        mousePress(fixed, 560, fixed.height / 2)
        for (let x = 540; x >= -40; x -= 20)
            mouseMove(fixed, x, fixed.height / 2, 10)
        // Let go outside the card, so that it is no tap either.
        mouseRelease(fixed, -40, fixed.height / 2)
        compare(fixed.swipe.position, 0)
        compare(deleteSpy.count, 0)
    }

    function test_settings_shows_its_sections_once_ready() {
        const page = createTemporaryObject(settingsComponent, tc)
        tryVerify(() => findChild(page, "marketDataTile").visible, 5000)
        const field = findChild(page, "alpacaKeyField")
        compare(field.echoMode, TextInput.Password)
        mouseClick(findChild(field, "revealButton"))
        compare(field.echoMode, TextInput.Normal)
        compare(findChild(page, "alpacaSecretField").echoMode, TextInput.Password)
        verify(findChild(page, "errorReportsTile").subtitle.length > 0)
    }

    function test_create_page_surprise_fills_the_field_only() {
        const page = createTemporaryObject(createComponent, tc)
        waitForRendering(page)
        // No sample in this folder's registry: no Discover section at all.
        compare(findChild(page, "shelf_Top picks"), null)
        const field = findChild(page, "requestField")
        compare(field.text, "")
        mouseClick(findChild(page, "surpriseButton"))
        verify(field.text.length > 20)
        compare(findChild(page, "busyText").visible, false)
        compare(findChild(page, "strategyCard").visible, false)
        compare(findChild(page, "generateButton").enabled, true)
    }
}
