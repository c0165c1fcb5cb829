import QtQuick
import QtTest
import Kestrow

// Leaves a tab chosen and a snack bar up; tst_2_starts_fresh.qml, run after it, must not see them.
TestCase {
    id: tc
    name: "LeavesState"
    width: 400
    height: 600

    function init() {
        failOnWarning(/.?/)
    }

    function test_leave_state_behind() {
        MobileNav.select(2)
        NavigationService.attachRoot(tc)
        CrashReports.copyReport("left behind")
        compare(MobileNav.index, 2)
        verify(NavigationService.snackBarShown)
    }
}
