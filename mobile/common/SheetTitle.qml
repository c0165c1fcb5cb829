import QtQuick
import QtQuick.Controls
import Kestrow

// The title line of an editor sheet.
Label {
    font.pixelSize: AppTheme.fontTitleLarge
    font.bold: true
    elide: Text.ElideRight
}
