import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Shapes
import Kestrow

// A full-width button with a dashed outline that adds a block to the strategy's top level.
AbstractButton {
    id: button
    objectName: "addToTopLevel"

    implicitHeight: 56
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: "Add a block to the top level"
    font.capitalization: Font.MixedCase

    readonly property color outline: Material.primary
    readonly property int radius: AppTheme.radiusM

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: button.radius
            color: Qt.alpha(button.outline, button.down ? 0.14 : button.hovered ? 0.07 : 0)
        }
        // The dashed outline; Qt Quick's own rounded rectangles draw no dashes.
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: button.outline
                strokeWidth: 1.5
                strokeStyle: ShapePath.DashLine
                dashPattern: [4, 3]
                fillColor: "transparent"
                startX: button.radius; startY: 0.75
                PathLine { x: button.width - button.radius; y: 0.75 }
                PathArc { x: button.width - 0.75; y: button.radius; radiusX: button.radius - 0.75; radiusY: button.radius - 0.75 }
                PathLine { x: button.width - 0.75; y: button.height - button.radius }
                PathArc { x: button.width - button.radius; y: button.height - 0.75; radiusX: button.radius - 0.75; radiusY: button.radius - 0.75 }
                PathLine { x: button.radius; y: button.height - 0.75 }
                PathArc { x: 0.75; y: button.height - button.radius; radiusX: button.radius - 0.75; radiusY: button.radius - 0.75 }
                PathLine { x: 0.75; y: button.radius }
                PathArc { x: button.radius; y: 0.75; radiusX: button.radius - 0.75; radiusY: button.radius - 0.75 }
            }
        }
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: AppTheme.spacingS
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "+"
                color: button.outline
                font.pixelSize: AppTheme.fontHeadlineSmall
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "Add to top level"
                color: button.outline
                font.pixelSize: AppTheme.fontSubtitle
                font.weight: Font.Medium
            }
        }
    }
}
