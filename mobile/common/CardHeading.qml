import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The top of a strategy card: its name over a subtitle (in the primary colour on the strategy
// that is open), further lines under them, and the small chart of its cached values beside.
RowLayout {
    id: heading
    property string title
    property string subtitle
    property bool open: false
    property var values: []
    property bool gain: true
    property int titleLines: 1
    // More lines under the subtitle.
    default property alias lines: texts.data

    spacing: AppTheme.spacingM
    ColumnLayout {
        id: texts
        Layout.fillWidth: true
        spacing: AppTheme.spacingXxs
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: heading.title
            font.pixelSize: AppTheme.fontTitleSmall
            font.weight: Font.DemiBold
            wrapMode: heading.titleLines > 1 ? Text.Wrap : Text.NoWrap
            maximumLineCount: heading.titleLines
            elide: Text.ElideRight
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: text.length > 0
            text: heading.subtitle
            color: heading.open ? heading.Material.primary : heading.Material.hintTextColor
            elide: Text.ElideRight
        }
    }
    Sparkline {
        objectName: "cardSparkline"
        visible: heading.values.length >= 2
        Layout.preferredWidth: 88
        Layout.preferredHeight: 40
        values: heading.values
        color: heading.gain ? AppTheme.gain : AppTheme.loss
        strokeWidth: 2
    }
}
