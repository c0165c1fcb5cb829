import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Kestrow

// The controls the screens share: the icon button, the tappable card, the choice row and the
// editor sheet, each in a real scene with the window's focus ring.
TestCase {
    id: tc
    name: "SharedControls"
    when: windowShown
    width: 500
    height: 600
    visible: true

    Component {
        id: sceneComponent
        Item {
            anchors.fill: parent
            property alias button: button
            property alias card: card
            // Away from the window's edge, so that the ring has room all round.
            Column {
                x: 20
                y: 20
                spacing: 8
                IconButton {
                    id: button
                    objectName: "iconButton"
                    icon.source: "qrc:/qt/qml/Kestrow/common/icons/close.svg"
                    tip: "Close"
                }
                TapCard {
                    id: card
                    objectName: "tapCard"
                    width: 300
                    height: 80
                    text: "Holy Grail"
                    contentItem: Label { text: "Holy Grail" }
                }
            }
            FocusRing {}
        }
    }

    Component {
        id: rowComponent
        ChoiceRow {
            width: 400
            title: "Weight equally"
        }
    }

    // Stands in for an editor's working copy.
    Component {
        id: sessionComponent
        QtObject {
            signal finished()
            signal pickFinished()
            property int disposed: 0
            function dispose() { disposed += 1 }
        }
    }

    Component {
        id: sheetComponent
        EditorSheet {
            fitContent: true
            contentHeightWanted: 120
            SheetTitle { text: "Edit" }
        }
    }

    SignalSpy { id: clicks; signalName: "clicked" }

    function init() {
        failOnWarning(/.?/)
        clicks.clear()
    }

    function ring() {
        const found = findChild(tc.Overlay.overlay, "focusRing")
        verify(found, "the scene's ring is in the overlay")
        return found
    }

    // The ring is around the item, not only somewhere in the window.
    function verifyRingAround(item) {
        const r = ring()
        tryCompare(r, "visible", true)
        const box = item.mapToItem(r.parent, 0, 0, item.width, item.height)
        tryVerify(() => r.x < box.x && r.y < box.y && r.x + r.width > box.x + box.width
                        && r.y + r.height > box.y + box.height, 5000, "the ring surrounds " + item.objectName)
    }

    function test_icon_button_tip_is_its_name_and_follows_it() {
        const scene = createTemporaryObject(sceneComponent, tc)
        const button = scene.button
        compare(button.Accessible.name, "Close")
        compare(button.ToolTip.text, "Close")
        compare(button.ToolTip.visible, false, "no tip before the pointer comes")
        mouseMove(button, button.width / 2, button.height / 2)
        tryCompare(button.ToolTip.toolTip, "visible", true)
        compare(button.ToolTip.toolTip.text, "Close")

        button.tip = "Clear search"
        compare(button.Accessible.name, "Clear search", "the name changes with the tip")
        compare(button.ToolTip.text, "Clear search")
        mouseMove(tc, tc.width - 2, tc.height - 2)
        tryCompare(button.ToolTip.toolTip, "visible", false)
    }

    function test_icon_button_and_card_take_focus_from_the_keyboard_with_the_ring() {
        const scene = createTemporaryObject(sceneComponent, tc)
        compare(ring().visible, false)

        keyClick(Qt.Key_Tab)
        tryVerify(() => scene.button.activeFocus, 5000, "Tab reaches the icon button")
        verify(scene.button.visualFocus)
        verifyRingAround(scene.button)

        keyClick(Qt.Key_Tab)
        tryVerify(() => scene.card.activeFocus, 5000, "the next Tab reaches the card")
        verify(scene.card.visualFocus)
        verifyRingAround(scene.card)
    }

    function test_card_is_a_named_button_that_reports_taps() {
        const scene = createTemporaryObject(sceneComponent, tc)
        const card = scene.card
        compare(card.Accessible.role, Accessible.Button)
        compare(card.Accessible.name, "Holy Grail")
        clicks.target = card
        mouseClick(card)
        compare(clicks.count, 1)
        card.enabled = false
        mouseClick(card)
        compare(clicks.count, 1, "a disabled card takes no tap")
    }

    function test_card_frame_shows_the_open_strategy_and_a_press() {
        const scene = createTemporaryObject(sceneComponent, tc)
        const frame = scene.card.frame
        compare(frame.border.width, 1)
        compare(frame.border.color, AppTheme.cardOutline)
        scene.card.highlighted = true
        compare(frame.border.width, 2)
        compare(frame.border.color, scene.card.Material.primary)

        const resting = String(frame.color)
        mousePress(scene.card)
        tryCompare(frame, "pressed", true)
        verify(!Qt.colorEqual(frame.color, resting), "a pressed card is tinted")
        mouseRelease(scene.card)
        tryVerify(() => Qt.colorEqual(frame.color, resting), 5000, "the tint goes with the press")
    }

    function visibleChild(item, test) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (test(child) && child.visible) return child
            const deeper = visibleChild(child, test)
            if (deeper) return deeper
        }
        return null
    }

    function test_choice_row_badge_data() {
        return [
            { tag: "block badge", glyph: "=", disc: "transparent", badge: true, disc_shown: false },
            { tag: "colour disc", glyph: "", disc: "#10B981", badge: false, disc_shown: true },
            { tag: "no badge", glyph: "", disc: "transparent", badge: false, disc_shown: false },
        ]
    }

    function test_choice_row_badge(data) {
        const row = createTemporaryObject(rowComponent, tc, { glyph: data.glyph, discColor: data.disc })
        const badge = visibleChild(row.contentItem, c => c.glyph !== undefined)
        compare(badge !== null, data.badge)
        const disc = visibleChild(row.contentItem,
                                  c => c.glyph === undefined && c.radius !== undefined && c.color !== undefined
                                       && Qt.colorEqual(c.color, data.disc))
        compare(disc !== null && data.disc !== "transparent", data.disc_shown)
    }

    function test_choice_row_texts_tick_and_taps() {
        const row = createTemporaryObject(rowComponent, tc, { subtitle: "" })
        const label = text => visibleChild(row.contentItem, c => c.text === text)
        verify(label("Weight equally"))
        compare(label("✓"), null, "no tick unless selected")
        row.subtitle = "Split evenly between them"
        verify(label("Split evenly between them"))
        row.selected = true
        verify(label("✓"))

        clicks.target = row
        mouseClick(row)
        compare(clicks.count, 1)
        row.enabled = false
        mouseClick(row)
        compare(clicks.count, 1, "a disabled choice takes no tap")
    }

    function test_editor_sheet_disposes_its_copy_only_when_it_ends() {
        const session = createTemporaryObject(sessionComponent, tc)
        const sheet = createTemporaryObject(sheetComponent, tc, { session: session })
        sheet.open()
        tryCompare(sheet, "opened", true)

        sheet.stepAside()
        tryCompare(sheet, "visible", false)
        compare(session.disposed, 0, "stepping aside for the ticker search keeps the copy")
        compare(sheet.ended, false)
        session.pickFinished()
        tryCompare(sheet, "opened", true)

        session.finished()
        tryCompare(sheet, "visible", false)
        compare(session.disposed, 1)
        compare(sheet.ended, true)
    }

    function test_editor_sheet_closed_by_the_user_disposes_once() {
        const session = createTemporaryObject(sessionComponent, tc)
        const sheet = createTemporaryObject(sheetComponent, tc, { session: session })
        sheet.open()
        tryCompare(sheet, "opened", true)
        sheet.close()
        tryCompare(sheet, "visible", false)
        compare(session.disposed, 1)
        compare(sheet.ended, true)
    }
}
