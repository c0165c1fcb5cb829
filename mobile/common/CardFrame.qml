import QtQuick
import QtQuick.Controls.Material
import Kestrow

// The frame of a card: a rounded fill with a thin outline, a thick primary outline while the
// card is highlighted (the strategy that is open) and a light tint while it is pressed.
Rectangle {
    property bool highlighted: false
    property bool pressed: false
    property color fill: Material.backgroundColor
    property color outline: AppTheme.cardOutline

    radius: AppTheme.radiusM
    color: pressed ? Qt.tint(fill, AppTheme.overlayPressed) : fill
    border.width: highlighted ? 2 : 1
    border.color: highlighted ? Material.primary : outline
}
