import QtQuick
import Plumbrook.Ui

// Paints the four corners outside a rounded rectangle in `color`: rounded
// clipping of a picture over a solid backdrop, which plain clip cannot do.
Item {
    id: root

    property real radius: 6
    property color color: SystemColors.systemBackground

    // A ring in `color` whose inner edge is the rounded rectangle; what lies outside the item is cut.
    clip: true

    Rectangle {
        anchors.fill: parent
        anchors.margins: -root.radius
        visible: root.radius > 0
        radius: 2 * root.radius
        color: "transparent"
        border.width: root.radius
        border.color: root.color
        antialiasing: true
    }
}
