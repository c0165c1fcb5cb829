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
