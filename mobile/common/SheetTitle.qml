import QtQuick
import QtQuick.Controls
import Kestrow

// The title line of an editor sheet.
Label {
    textFormat: Text.PlainText
    font.pixelSize: AppTheme.fontTitleLarge
    font.bold: true
    elide: Text.ElideRight
}
