import QtQuick
import QtQuick.Shapes
import Plumbrook.Ui

// Paints the four corners outside a rounded rectangle in `color`: rounded
// clipping of a picture over a solid backdrop, which plain clip cannot do.
Item {
    id: root

    property real radius: 6
    property color color: SystemColors.systemBackground

    Shape {
        anchors.fill: parent
        visible: root.radius > 0
        // Multisampled, so the arcs are smooth.
        layer.enabled: visible
        layer.samples: 4

        component Corner: ShapePath {
            id: corner
            required property real cornerX
            required property real cornerY
            required property real dirX
            required property real dirY
            required property real radius

            strokeWidth: -1
            startX: cornerX
            startY: cornerY
            PathLine { x: corner.cornerX + corner.dirX * corner.radius; y: corner.cornerY }
            PathArc {
                x: corner.cornerX
                y: corner.cornerY + corner.dirY * corner.radius
                radiusX: corner.radius
                radiusY: corner.radius
                direction: corner.dirX * corner.dirY > 0 ? PathArc.Counterclockwise : PathArc.Clockwise
            }
            PathLine { x: corner.cornerX; y: corner.cornerY }
        }

        Corner { cornerX: 0; cornerY: 0; dirX: 1; dirY: 1; radius: root.radius; fillColor: root.color }
        Corner { cornerX: root.width; cornerY: 0; dirX: -1; dirY: 1; radius: root.radius; fillColor: root.color }
        Corner { cornerX: 0; cornerY: root.height; dirX: 1; dirY: -1; radius: root.radius; fillColor: root.color }
        Corner { cornerX: root.width; cornerY: root.height; dirX: -1; dirY: -1; radius: root.radius; fillColor: root.color }
    }
}
