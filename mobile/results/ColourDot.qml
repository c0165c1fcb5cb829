import QtQuick
import Kestrow

// A ticker's colour.
Rectangle {
    property color dot: AppTheme.otherBlockAccent
    width: 10
    height: 10
    radius: 5
    color: dot
}
