import QtQuick
import QtTest
import Kestrow

// Run on its own, expected to fail: shows that a page producing a warning fails its test, while a
// page without one passes. Its test in CMakeLists.txt checks which rows fail.
TestCase {
    id: tc
    name: "WarningsFail"
    when: windowShown
    width: 400
    height: 600
    visible: true

    function init() {
        failOnWarning(/.?/)
    }

    Component {
        id: bindingLoop
        Item { width: height + 1; height: width + 1 }
    }
    Component {
        id: anchorConflict
        Item {
            anchors.fill: parent
            Item {
                anchors { left: parent.left; right: parent.right; horizontalCenter: parent.horizontalCenter }
            }
        }
    }
    Component {
        id: referenceError
        Item { width: noSuchItem.width }
    }
    Component {
        id: cleanPage
        MobileStudioPage { anchors.fill: parent }
    }

    function test_page_data() {
        return [
            { tag: "binding loop", page: bindingLoop },
            { tag: "anchor conflict", page: anchorConflict },
            { tag: "reference error", page: referenceError },
            { tag: "clean", page: cleanPage }
        ]
    }

    function test_page(data) {
        const page = createTemporaryObject(data.page, tc)
        verify(page)
        waitForRendering(tc)
    }
}
