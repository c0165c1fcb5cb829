import QtQuick
import QtQuick.Controls
import QtTest
import Kestrow

// Save in the studio, end to end: a good write says so and clears the unsaved mark; a write the
// disk refuses keeps the file as it was, keeps the mark and says why.
TestCase {
    id: tc
    name: "StudioSave"
    when: windowShown
    width: 900
    height: 1000
    visible: true

    Component {
        id: sceneComponent
        Item {
            anchors.fill: parent
            property alias page: page
            property alias crashPopup: crashPopup
            MobileStudioPage { id: page; anchors.fill: parent }
            // The root screen's error popup, as the application shows it.
            CrashPopup { id: crashPopup }
            Connections {
                target: NavigationService
                function onCrashPopupRequested(title, reportText) {
                    crashPopup.reportTitle = title
                    crashPopup.reportText = reportText
                    crashPopup.open()
                }
            }
        }
    }

    function init() {
        failOnWarning(/.?/)
    }

    function cleanup() {
        fileProbe.setDiskFull(false)
    }

    function test_a_good_write_says_saved_and_a_refused_one_keeps_the_mark_and_says_why() {
        const scene = createTemporaryObject(sceneComponent, tc)
        NavigationService.attachRoot(scene) // the popup is shown only with a root screen
        const page = scene.page
        tryVerify(() => page.studio.loaded && page.blocks.count > 0, 5000)
        waitForRendering(scene)

        // An edit, and its message with "Undo" closed as the user would. The sample becomes the
        // user's own copy.
        page.blocks.reorder(1, 3)
        NavigationService.dismissSnackBar()
        mouseClick(findChild(page, "save"))
        tryCompare(NavigationService, "snackBarText", "Saved your own copy in My strategies")
        tryVerify(() => findChild(page, "saved").visible)
        verify(!Undo.somethingChanged)
        const path = TreeProvider.path
        compare(path, "my_strat_files/Big Tech Momentum (copy).json")
        const written = fileProbe.read(path)
        verify(written.indexOf("\"name\": \"Big Tech Momentum (copy)\"") >= 0, written)

        // The disk is full: the file keeps its bytes, the mark stays, the popup names the cause.
        page.blocks.reorder(1, 3)
        NavigationService.dismissSnackBar()
        tryVerify(() => findChild(page, "save").visible)
        fileProbe.setDiskFull(true)
        mouseClick(findChild(page, "save"))
        tryCompare(scene.crashPopup, "opened", true)
        compare(findChild(scene.crashPopup, "crashPopupTitle").text,
                "Could not save " + path + ": No space left on device")
        verify(findChild(page, "save").visible)
        verify(!findChild(page, "saved").visible)
        verify(Undo.somethingChanged)
        compare(fileProbe.read(path), written)
        compare(NavigationService.snackBarShown, false)

        // With room again, the same Save goes through.
        mouseClick(findChild(scene.crashPopup, "crashPopupClose"))
        tryCompare(scene.crashPopup, "visible", false)
        fileProbe.setDiskFull(false)
        mouseClick(findChild(page, "save"))
        tryCompare(NavigationService, "snackBarText", "Saved", 10000)
        verify(findChild(page, "saved").visible)
        verify(fileProbe.read(path) !== written)
    }
}
