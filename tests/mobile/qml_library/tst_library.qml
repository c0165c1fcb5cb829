import QtQuick
import QtTest
import QtQuick.Controls
import Kestrow

// The Library over two own strategies and one sample: a search typed key by key keeps the
// field's focus while the cards change under it, and the cards that go away raise no warning.
TestCase {
    id: tc
    name: "Library"
    when: windowShown
    width: 800
    height: 800
    visible: true

    Component { id: libraryComponent; MobileLibraryPage { width: 800; height: 800 } }

    function init() {
        failOnWarning(/.?/)
    }

    function test_typing_a_search_keeps_the_focus_and_lists_own_strategies_first() {
        const page = createTemporaryObject(libraryComponent, tc)
        waitForRendering(page)
        const search = findChild(page, "librarySearch")
        const summary = findChild(page, "librarySummary")
        compare(summary.text, "2 strategies")

        search.forceActiveFocus()
        for (const key of ["b", "e", "t", "a"]) {
            keyClick(key)
            verify(search.activeFocus, "the field lost the focus after " + search.text)
        }
        compare(search.text, "beta")
        tryCompare(summary, "text", "1 strategy in My strategies and Samples")

        keyClick(Qt.Key_Backspace); keyClick(Qt.Key_Backspace); keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        compare(search.text, "")
        keyClick("s")
        verify(search.activeFocus)
        // Own strategies come before the sample, then by name.
        tryVerify(() => summary.text.endsWith(" in My strategies and Samples"))
        const list = findChild(page, "libraryList")
        const title = (row, name) => {
            const card = findChild(list.itemAtIndex(row), name)
            return card ? card.field("title") : null
        }
        tryVerify(() => title(0, "ownCard") === "Basic Portfolio")
        compare(title(1, "ownCard"), "Beta Hedge")
        compare(title(2, "sampleCard"), "Big Tech Momentum")
    }
}
