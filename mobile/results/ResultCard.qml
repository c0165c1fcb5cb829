import QtQuick
import QtQuick.Controls.Material
import Kestrow

// The frame of one result card.
Rectangle {
    id: card

    default property alias content: inner.data
    readonly property real innerWidth: width - 2 * padding
    property real padding: AppTheme.spacingCard
    readonly property real contentSpacing: inner.spacing

    implicitHeight: inner.implicitHeight + 2 * padding
    radius: AppTheme.radiusM
    color: Material.backgroundColor
    border.color: AppTheme.divider

    Column {
        id: inner
        x: card.padding
        y: card.padding
        width: card.innerWidth
        spacing: AppTheme.spacingS
    }
}
