import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The Create tab's page.
Page {
    objectName: "createPage"
    title: "Create"
    header: ToolBar {
        Material.foreground: "white"
        Label {
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            text: "Create"
            font.pixelSize: 20
            color: "white"
        }
    }
}
