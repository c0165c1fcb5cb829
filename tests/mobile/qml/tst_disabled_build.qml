import QtQuick
import QtQuick.Controls
import QtTest
import Kestrow

// The disabled-build screen at the narrowest window: its whole text, web address included.
TestCase {
    id: tc
    name: "DisabledBuild"
    when: windowShown
    width: 400
    height: 600
    visible: true

    Component {
        id: screenComponent
        DisabledBuild { anchors.fill: parent }
    }

    function init() {
        failOnWarning(/.?/)
    }

    function test_whole_text_wraps_within_400_pixels() {
        const screen = createTemporaryObject(screenComponent, tc)
        waitForRendering(screen)
        const link = findChild(screen, "disabledBuildLink")
        const text = findChild(screen, "disabledBuildText")
        // The test run sets KESTROW_WEBSITE to a bare host.
        compare(text.text, "This build is disabled. Please update your app to the latest version. visit https://www.kestrow-strategies.example")
        verify(text.lineCount > 1)
        compare(text.truncated, false)
        verify(text.contentWidth <= text.width)
        verify(link.height >= text.contentHeight)
        const box = link.mapToItem(tc, 0, 0, link.width, link.height)
        verify(box.x >= 0 && box.x + box.width <= tc.width)
        verify(box.y >= 0 && box.y + box.height <= tc.height)
        compare(link.font.capitalization, Font.MixedCase)
    }
}
