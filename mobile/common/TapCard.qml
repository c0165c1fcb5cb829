import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// A card that is one button: it takes keyboard focus (and so the focus ring), is named to
// assistive tools by its text, and reports a tap as clicked(). Its contentItem is the card's
// content; `text` names it without being shown.
ItemDelegate {
    id: card
    // The frame, for a card's own fill, outline or radius.
    readonly property CardFrame frame: CardFrame {
        pressed: card.down
        highlighted: card.highlighted
    }

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: AppTheme.spacingM
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: frame
}
