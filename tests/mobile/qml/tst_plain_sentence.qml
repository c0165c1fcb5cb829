import QtQuick
import QtQuick.Controls
import QtTest
import Kestrow

// The sentence wraps word by word, but never between a chip and the punctuation that follows
// it, and a tapped chip names its part.
TestCase {
    id: tc
    name: "PlainSentence"
    when: windowShown
    width: 500
    height: 400
    visible: true

    Component {
        id: sentenceComponent
        PlainSentence {
            parts: [
                { text: "If ", editable: false },
                { text: "QQQ", editable: true },
                { text: "’s price is above ", editable: false },
                { text: "79", editable: true },
                { text: ", hold ", editable: false },
                { text: "BIL", editable: true },
                { text: "; otherwise, hold ", editable: false },
                { text: "TQQQ", editable: true },
                { text: ".", editable: false }
            ]
        }
    }

    SignalSpy { id: tapped; signalName: "partTapped" }

    function init() {
        failOnWarning(/.?/)
    }

    // The text a piece of the flow starts with: a word's, or the chip's.
    function leading(piece) {
        const item = piece.item
        return item.text !== undefined ? item.text : item.children[0].text
    }

    function test_punctuation_stays_with_its_chip() {
        const sentence = createTemporaryObject(sentenceComponent, tc)
        for (let width = 60; width <= 480; width += 4) {
            sentence.width = width
            sentence.forceLayout()
            let lines = 0
            for (let i = 0; i < sentence.children.length; ++i) {
                const piece = sentence.children[i]
                if (!piece.item || piece.x !== 0)
                    continue
                ++lines
                verify(!/^[;,.’)]/.test(leading(piece)),
                       `a line starts with "${leading(piece)}" at width ${width}`)
            }
            verify(lines >= 1)
        }
    }

    function test_a_chip_hands_over_its_part() {
        const sentence = createTemporaryObject(sentenceComponent, tc, { width: 480 })
        tapped.target = sentence
        tapped.clear()
        waitForRendering(sentence)
        mouseClick(findChild(sentence, "sentencePart5"))
        compare(tapped.count, 1)
        compare(tapped.signalArguments[0][0], 5)
    }
}
