import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The Studio tab's page.
Page {
    objectName: "studioPage"
    title: "Studio"
    header: ToolBar {
        Material.foreground: "white"
        Label {
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            text: "Studio"
            font.pixelSize: 20
            color: "white"
        }
    }
}
