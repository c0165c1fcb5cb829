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

    // In a wide window a card swiped aside stays inside its column: the margin beside it shows
    // the page, not the card.
    Component { id: wideLibraryComponent; MobileLibraryPage { width: 1400; height: 800 } }
    function test_a_swiped_card_stays_in_its_column() {
        tc.width = 1400
        try {
            const page = createTemporaryObject(wideLibraryComponent, tc)
            waitForRendering(page)
            const list = findChild(page, "libraryList")
            const card = findChild(list.itemAtIndex(0), "ownCard")
            verify(card)
            const box = card.mapToItem(page, 0, 0, card.width, card.height)
            verify(box.x > 100, "there is a margin: " + box.x)
            const y = box.y + box.height / 2
            const before = grabImage(page)
            const margin = before.pixel(box.x - 40, y)
            mousePress(page, box.x + box.width - 20, y)
            for (let step = 1; step <= 10; ++step)
                mouseMove(page, box.x + box.width - 20 - 40 * step, y)
            waitForRendering(page)
            const during = grabImage(page)
            compare(String(during.pixel(box.x - 40, y)), String(margin))
            compare(String(during.pixel(box.x - 2, y)), String(before.pixel(box.x - 2, y)))
            mouseMove(page, box.x + box.width - 20, y)
            mouseRelease(page, box.x + box.width - 20, y)
        } finally {
            tc.width = 800
        }
    }

    // Every card whose strategy has cached values draws them, own cards and sample cards alike,
    // in a wide window and a narrow one.
    function test_cards_draw_their_cached_values_data() {
        return [{ tag: "1400 px", width: 1400 }, { tag: "500 px", width: 500 }]
    }
    function test_cards_draw_their_cached_values(data) {
        tc.width = data.width
        try {
            const page = createTemporaryObject(libraryComponent, tc, { width: data.width })
            waitForRendering(page)
            const list = findChild(page, "libraryList")
            const check = (row, name) => {
                const card = findChild(list.itemAtIndex(row), name)
                verify(card, name + " " + row)
                const wanted = card.field("values")
                verify(wanted.length >= 2, card.field("title") + " has cached values")
                const line = findChild(card, "cardSparkline")
                verify(line.visible && line.width > 0 && line.height > 0, card.field("title"))
                compare(line.values.length, wanted.length, card.field("title") + " draws them")
                compare(line.values[wanted.length - 1], Number(wanted[wanted.length - 1]))
            }
            check(0, "ownCard")
            check(1, "ownCard")
            const search = findChild(page, "librarySearch")
            search.forceActiveFocus()
            for (const key of ["b", "i", "g"]) keyClick(key)
            tryVerify(() => findChild(list.itemAtIndex(0), "sampleCard") !== null)
            check(0, "sampleCard")
        } finally {
            tc.width = 800
        }
    }

    // Tab held down, its presses coming with no pause between them, reaches every card in order,
    // also the cards the list had not made yet. (Last of this file: it adds own strategies.)
    Component {
        id: keyboardLibraryComponent
        Item {
            width: 800
            height: 800
            KeyboardNavigator {}
            MobileLibraryPage { anchors.fill: parent }
        }
    }
    function test_when_tab_is_held_every_card_is_reached_in_order() {
        const wanted = ["Basic Portfolio", "Beta Hedge"]
        for (let i = 1; i <= 40; ++i) {
            const name = "Held " + String(i).padStart(2, "0")
            wanted.push(name)
            fileProbe.write("my_strat_files/held_" + i + ".json",
                            JSON.stringify({ step: "root", name: name, children: [] }))
        }
        fileProbe.reloadRegistry()
        const scene = createTemporaryObject(keyboardLibraryComponent, tc)
        waitForRendering(scene)
        const window = scene.Window.window
        findChild(scene, "librarySearch").forceActiveFocus()
        const reached = []
        for (let i = 0; i < wanted.length; ++i) {
            keyClick(Qt.Key_Tab)
            const item = window.activeFocusItem
            reached.push(item && item.objectName === "ownCard" ? item.field("title") : String(item))
        }
        compare(reached, wanted)
    }
}
