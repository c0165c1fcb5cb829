import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// One choice of a sheet's list: a badge (a block's coloured badge with its glyph, or a small
// colour disc), a title over a subtitle, and a tick while the choice is selected.
ItemDelegate {
    id: row
    property string title
    property string subtitle
    property color titleColor: Material.foreground
    // The badge: a glyph on the accent colour; or, with no glyph, a disc in discColor when it is
    // set; or nothing.
    property string glyph
    property color accent: AppTheme.weightBlockAccent
    property color discColor: "transparent"
    property bool subtitleWraps: true
    property bool selected: false
    property int titleWeight: Font.Medium
    // The gap between the badge and the texts.
    property int gap: AppTheme.spacingL

    text: title
    // Choices of a sheet, not rows of a list with a current row: Tab reaches each one.
    focusPolicy: Qt.StrongFocus
    leftPadding: AppTheme.spacingXl
    rightPadding: AppTheme.spacingXl
    highlighted: selected

    contentItem: RowLayout {
        spacing: row.gap
        opacity: row.enabled ? 1 : 0.45
        BlockBadge {
            visible: row.glyph.length > 0
            glyph: row.glyph
            accent: row.accent
        }
        Rectangle {
            visible: row.glyph.length === 0 && row.discColor.a > 0
            implicitWidth: AppTheme.spacingL
            implicitHeight: AppTheme.spacingL
            radius: AppTheme.spacingS
            color: row.discColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spacingXxs
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.title
                color: row.titleColor
                font.weight: row.titleWeight
                elide: Text.ElideRight
            }
            Label {
                textFormat: Text.PlainText
                visible: row.subtitle.length > 0
                Layout.fillWidth: true
                text: row.subtitle
                font.pixelSize: AppTheme.fontBody
                color: row.Material.secondaryTextColor
                wrapMode: row.subtitleWraps ? Text.Wrap : Text.NoWrap
                elide: row.subtitleWraps ? Text.ElideNone : Text.ElideRight
            }
        }
        Label {
            visible: row.selected
            text: "✓"
            color: row.Material.accentColor
            font.pixelSize: AppTheme.fontTitleLarge
            font.bold: true
        }
    }
}
