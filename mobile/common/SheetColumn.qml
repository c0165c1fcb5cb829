import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A sheet's content as one column that scrolls when it is taller than the sheet.
Flickable {
    id: flick
    default property alias content: column.data
    // The column's own height, for sheets that are as tall as their content.
    readonly property real columnHeight: column.implicitHeight

    anchors.fill: parent
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    ScrollIndicator.vertical: ScrollIndicator {}

    ColumnLayout {
        id: column
        width: flick.width
        spacing: 0
    }
}
