import QtQuick
import Kestrow

// A ticker's colour.
Rectangle {
    property color dot: AppTheme.otherBlockAccent
    width: 10
    height: 10
    radius: width / 2
    color: dot
}
