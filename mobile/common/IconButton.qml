import QtQuick
import QtQuick.Controls

// A button that shows only an icon. Its tool tip is also its name for assistive tools, so that
// every such button is named and says the same to every user; it takes keyboard focus, which
// the focus ring shows.
ToolButton {
    id: button
    // What the button does, in a few words: the tool tip and the accessible name.
    property string tip

    display: AbstractButton.IconOnly
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    text: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    Accessible.name: tip
}
