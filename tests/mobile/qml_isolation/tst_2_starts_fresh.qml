import QtQuick
import QtTest
import Kestrow

// Runs after tst_1_leaves_state.qml: its state objects and navigation service are new.
TestCase {
    name: "StartsFresh"

    function init() {
        failOnWarning(/.?/)
    }

    function test_state_objects_are_new() {
        compare(MobileNav.index, 0)
        compare(NavigationService.snackBarShown, false)
        compare(NavigationService.snackBarText, "")
    }
}
