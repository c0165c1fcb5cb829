import QtQuick
import QtQuick.Controls

// A slider that shows its value over the handle while it is pressed, hovered or focused.
Slider {
    id: slider
    objectName: "valueSlider"

    // What the label reads; the rounded value unless the owner says otherwise ("33%").
    property string valueText: String(Math.round(value))

    ToolTip {
        objectName: "valueSliderLabel"
        parent: slider.handle
        visible: slider.pressed || slider.hovered || slider.visualFocus
        text: slider.valueText
        x: (parent.width - width) / 2
        y: -height - 6
    }
}
