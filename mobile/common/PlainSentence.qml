import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// A sentence whose value pieces are chips: tapping one hands its index to the caller. Words
// wrap one by one, so the paragraph flows like text.
Flow {
    id: sentence
    // Parts in order: {text, editable}.
    property var parts: []
    signal partTapped(int index)

    spacing: 0

    // Plain words keep their spaces: each word carries the blank that follows it. Text right
    // after a chip up to its first blank (";", "’s") stays on the chip's line.
    function pieces() {
        const out = []
        for (let i = 0; i < parts.length; ++i) {
            const part = parts[i]
            if (part.editable) {
                out.push({ text: part.text, index: i, tail: "" })
                continue
            }
            const words = part.text.split(/(?<= )/)
            for (let w = 0; w < words.length; ++w) {
                const previous = out.length > 0 ? out[out.length - 1] : null
                if (w === 0 && previous && previous.index >= 0 && !words[0].startsWith(" "))
                    previous.tail = words[0]
                else if (words[w].length > 0)
                    out.push({ text: words[w], index: -1, tail: "" })
            }
        }
        return out
    }

    Repeater {
        model: sentence.pieces()
        delegate: Loader {
            required property var modelData
            sourceComponent: modelData.index < 0 ? word : chip
            Component {
                id: word
                Label {
                    textFormat: Text.PlainText
                    text: modelData.text
                    height: 32
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: AppTheme.fontTitleSmall
                }
            }
            Component {
                id: chip
                Row {
                    Button {
                        objectName: "sentencePart" + modelData.index
                        text: modelData.text
                        flat: true
                        height: 32
                        topInset: 2
                        bottomInset: 2
                        leftPadding: AppTheme.spacingS
                        rightPadding: AppTheme.spacingS
                        font.pixelSize: AppTheme.fontTitleSmall
                        font.capitalization: Font.MixedCase
                        Material.foreground: Material.primary
                        // Parts hold tickers and names from the file: shown as written.
                        contentItem: Label {
                            textFormat: Text.PlainText
                            text: parent.text
                            font: parent.font
                            color: parent.Material.foreground
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            radius: AppTheme.radiusS
                            color: Qt.alpha(parent.Material.primary, parent.hovered ? 0.18 : 0.1)
                            border.color: Qt.alpha(parent.Material.primary, 0.35)
                        }
                        onClicked: sentence.partTapped(modelData.index)
                    }
                    Label {
                        textFormat: Text.PlainText
                        visible: text !== ""
                        text: modelData.tail
                        height: 32
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: AppTheme.fontTitleSmall
                    }
                }
            }
        }
    }
}
