import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// What the window shows from its first frame while start-up runs: the application's mark and a
// progress indicator on the theme's background.
Pane {
    id: startup
    objectName: "startupScreen"

    Material.theme: AppTheme.app.dark ? Material.Dark : Material.Light
    Material.primary: AppTheme.app.primary
    Material.accent: AppTheme.app.accent
    padding: 0

    Column {
        anchors.centerIn: parent
        spacing: AppTheme.spacingXl

        Image {
            objectName: "startupMark"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            source: "qrc:/bundle/assets/icon.PNG"
            sourceSize: Qt.size(144, 144)
            fillMode: Image.PreserveAspectFit
        }
        BusyIndicator {
            objectName: "startupProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
            Accessible.name: "Starting Kestrow"
        }
    }
}
