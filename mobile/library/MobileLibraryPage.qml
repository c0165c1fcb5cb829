import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The Library tab's page.
Page {
    objectName: "libraryPage"
    title: "Library"
    header: ToolBar {
        Material.foreground: "white"
        Label {
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            text: "Library"
            font.pixelSize: 20
            color: "white"
        }
    }
}
