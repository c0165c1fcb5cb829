import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The built-in samples as shelves: each a coloured band with a sideways row of tiles and
// "See all", which opens the whole shelf in a sheet.
ColumnLayout {
    id: discover
    objectName: "discover"
    spacing: AppTheme.spacingM

    MobileDiscoverModel { id: shelves }

    Component {
        id: sheetComponent
        ShelfSheet {}
    }

    Label {
        visible: shelves.count > 0
        text: "Discover"
        font.pixelSize: AppTheme.fontHeadlineSmall
        font.weight: Font.DemiBold
        Layout.leftMargin: AppTheme.spacingL
    }

    Repeater {
        model: shelves
        Rectangle {
            id: band
            required property var model
            objectName: "shelf_" + model.title
            Layout.fillWidth: true
            implicitHeight: bandColumn.implicitHeight + 24
            color: model.background

            ColumnLayout {
                id: bandColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: AppTheme.spacingM }
                spacing: AppTheme.spacingTight
                RowLayout {
                    Layout.leftMargin: AppTheme.spacingL
                    Layout.rightMargin: AppTheme.spacingS
                    spacing: AppTheme.spacingSnug
                    Icon { glyph: band.model.icon; color: band.model.foreground }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: band.model.title
                        font.pixelSize: AppTheme.fontTitleMedium
                        font.weight: Font.DemiBold
                        color: band.model.foreground
                        elide: Text.ElideRight
                    }
                    Button {
                        objectName: "seeAll"
                        flat: true
                        text: "See all " + band.model.count
                        Material.foreground: band.model.foreground
                        onClicked: sheetComponent.createObject(discover, { shelf: band.model.title }).open()
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Layout.leftMargin: AppTheme.spacingL
                    Layout.rightMargin: AppTheme.spacingL
                    text: band.model.subtitle
                    wrapMode: Text.Wrap
                    color: Qt.darker(band.model.foreground, 0.8)
                }
                ListView {
                    visible: count > 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: 168
                    orientation: ListView.Horizontal
                    spacing: AppTheme.spacingSnug
                    leftMargin: AppTheme.spacingL
                    rightMargin: AppTheme.spacingL
                    clip: true
                    // A shelf holds a few tiles: all are made up front, so that Tab finds the next
                    // one however quickly it is pressed.
                    cacheBuffer: Math.max(320, count * 230)
                    model: band.model.tiles
                    delegate: TapCard {
                        id: tile
                        required property var modelData
                        objectName: "discoverTile"
                        width: 220
                        height: 168
                        // Tab reaches each tile (its shelf scrolls to it); Return or Space opens it.
                        text: modelData.title
                        Accessible.description: "Opens it in the studio"
                        frame.fill: AppTheme.surface
                        frame.outline: "transparent"
                        onClicked: PageRoutes.openStrategy(tile, modelData.path)
                        contentItem: ColumnLayout {
                            spacing: AppTheme.spacingXs
                            Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: tile.modelData.title; font.weight: Font.DemiBold; elide: Text.ElideRight; color: AppTheme.onSurface }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: tile.modelData.description
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.pixelSize: AppTheme.fontLabel
                                color: AppTheme.onSurfaceVariant
                            }
                            Sparkline {
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                values: tile.modelData.values
                                color: tile.modelData.gain ? AppTheme.gain : AppTheme.loss
                                strokeWidth: 2.2
                            }
                            ReturnLine {
                                font.pixelSize: AppTheme.fontLabel
                                color: AppTheme.onSurface
                                annual: tile.modelData.annual
                                sharpe: tile.modelData.sharpe
                                gain: tile.modelData.gain
                            }
                        }
                    }
                }
            }
        }
    }
}
