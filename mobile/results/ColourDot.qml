import QtQuick

// A ticker's colour.
Rectangle {
    property color dot: "grey"
    width: 10
    height: 10
    radius: 5
    color: dot
}
