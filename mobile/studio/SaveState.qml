import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material

// "Save" while there are unsaved changes, else a quiet "Saved".
Item {
    id: state
    property bool unsaved: false
    signal saveRequested()

    implicitWidth: unsaved ? saveButton.implicitWidth : saved.implicitWidth
    implicitHeight: 40

    Button {
        id: saveButton
        objectName: "save"
        visible: state.unsaved
        anchors.verticalCenter: parent.verticalCenter
        text: "Save"
        icon.source: "icons/save.svg"
        icon.width: 18
        icon.height: 18
        // Tonal. Not highlighted: a highlighted Material button draws its text in the primary's
        // contrast colour. The tint is opaque: the button's shadow layer greys a see-through one.
        topInset: AppTheme.spacingXs
        bottomInset: AppTheme.spacingXs
        Material.elevation: AppTheme.elevationFlat
        Material.background: Qt.tint(state.Material.backgroundColor, Qt.alpha(state.Material.primary, 0.14))
        Material.foreground: Material.primary
        onClicked: state.saveRequested()
    }
    Row {
        id: saved
        objectName: "saved"
        visible: !state.unsaved
        anchors.verticalCenter: parent.verticalCenter
        spacing: AppTheme.spacingXs
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            sourceSize: Qt.size(36, 36)
            source: "icons/check.svg"
            opacity: 0.6
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "Saved"
            color: state.Material.secondaryTextColor
        }
    }
}
