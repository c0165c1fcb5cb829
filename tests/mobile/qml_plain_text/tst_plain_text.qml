import QtQuick
import QtQuick.Controls
import QtTest
import Kestrow

// A strategy file from someone else whose name, description and ticker hold markup and image
// addresses: the Library and the studio show the characters as written and fetch nothing.
TestCase {
    id: tc
    name: "PlainText"
    when: windowShown
    width: 900
    height: 900
    visible: true

    Component { id: libraryComponent; MobileLibraryPage { width: 900; height: 900 } }
    Component { id: studioComponent; MobileStudioPage { width: 900; height: 900 } }

    property string server
    property string name
    property string description
    readonly property string path: "my_strat_files/Pixel.json"

    function init() {
        failOnWarning(/.?/)
    }

    function initTestCase() {
        server = fileProbe.serverUrl()
        name = '<img src="' + server + '/name.png"><b>Bold</b> &amp; co'
        description = '<img src="' + server + '/description.png"> <i>kept</i> &lt; as typed'
        const tree = {
            id: "pixel", step: "root", name: name, description: description, rebalance: "none",
            children: [{ id: "a1", step: "asset", ticker: "SPY",
                         name: '<img src="' + server + '/asset.png">SPDR' }]
        }
        fileProbe.write(path, JSON.stringify(tree, null, 4))
        // Opened at start, so that the card of the file above shows its description.
        fileProbe.write("my_strat_files/My First Strategy.json",
                        JSON.stringify({ step: "root", name: "First", children: [] }))
        fileProbe.reloadRegistry()
    }

    // The text items under `item` whose text holds the server's address.
    function textsWithTheAddress(item, found) {
        if (item.text !== undefined && item.textFormat !== undefined
                && String(item.text).indexOf(server) >= 0)
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            textsWithTheAddress(item.children[i], found)
        return found
    }

    function checkShownAsWritten(page, expected) {
        const found = textsWithTheAddress(page, [])
        const texts = found.map(item => item.text)
        for (const text of expected)
            verify(texts.indexOf(text) >= 0, "not shown: " + text + " in " + JSON.stringify(texts))
        wait(300) // an image request would be under way by now
        compare(fileProbe.serverRequests(), 0, "the text made requests")
        for (const item of found)
            compare(item.textFormat, Text.PlainText, "shown as markup: " + item.text)
    }

    function test_the_library_card_shows_the_name_and_description_as_written() {
        const page = createTemporaryObject(libraryComponent, tc)
        tryVerify(() => textsWithTheAddress(page, []).length >= 2, 3000)
        waitForRendering(page)
        checkShownAsWritten(page, [name, description])
    }

    function test_the_studio_shows_the_name_description_and_blocks_as_written() {
        fileProbe.open(path)
        const page = createTemporaryObject(studioComponent, tc)
        tryVerify(() => page.studio.loaded && page.blocks.count > 0, 5000)
        waitForRendering(page)
        compare(findChild(page, "studioTitle").text, name)
        compare(findChild(page, "studioDescription").text, description)
        checkShownAsWritten(page, [name, description])
    }
}
