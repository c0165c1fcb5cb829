import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// What a build switched off by the remote configuration shows, for the rest of the run.
Control {
    id: disabled
    objectName: "disabledBuild"

    // The toolkit's own colours, not the application's.
    Material.theme: Material.Light
    Material.primary: Material.Indigo
    Material.accent: Material.Pink
    font.capitalization: Font.MixedCase

    Button {
        id: link
        objectName: "disabledBuildLink"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        flat: true
        text: "This build is disabled. Please update your app to the latest version. visit "
              + BuildInfo.website
        // The whole text, web address included, on as many lines as the width needs.
        contentItem: Label {
            textFormat: Text.PlainText
            objectName: "disabledBuildText"
            text: link.text
            font: link.font
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: link.enabled ? link.Material.foreground : link.Material.hintTextColor
        }
        onClicked: UrlLauncher.launch(BuildInfo.website)
    }

    // This screen's overlay: the ring's own is asked for before the ring is in a window.
    FocusRing { parent: disabled.Overlay.overlay }
}
