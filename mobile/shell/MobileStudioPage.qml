import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// The Studio tab's page, inside the results frame.
Item {
    objectName: "studioPage"

    MobileResultsSheet {
        anchors.fill: parent
        Page {
            anchors.fill: parent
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
    }
}
