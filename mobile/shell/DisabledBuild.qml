import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// What a build switched off by the remote configuration shows, for the rest of the run.
Item {
    objectName: "disabledBuild"

    // The toolkit's own colours, not the application's.
    Material.theme: Material.Light
    Material.primary: Material.Indigo
    Material.accent: Material.Pink

    Button {
        objectName: "disabledBuildLink"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        flat: true
        text: "This build is disabled. Please update your app to the latest version. visit "
              + BuildInfo.website
        onClicked: UrlLauncher.launch(BuildInfo.website)
    }
}
