import QtQuick
import Limnery

// One control of the text editor: a black rounded square with a white
// picture, drawn at 36 x 36 and scaled to the box the engine gives it.
Item {
    id: root

    required property rect area
    required property int kind
    // The controls' own colours, the same over any picture.
    readonly property color shadowColor: "#80000000"
    readonly property color fillColor: "black"
    readonly property color markColor: "white"

    x: root.area.x
    y: root.area.y
    width: root.area.width
    height: root.area.height
    visible: root.area.width > 0

    Item {
        width: 36
        height: 36
        scale: root.width / 36
        transformOrigin: Item.TopLeft

        Rectangle {
            x: 1
            y: 1
            width: 36
            height: 36
            radius: 6
            antialiasing: true
            color: root.shadowColor
        }
        Rectangle {
            anchors.fill: parent
            radius: 6
            antialiasing: true
            color: root.fillColor
            border.color: root.markColor
            border.width: 1

            LimneryControlIcon {
                anchors.fill: parent
                anchors.margins: 4
                kind: root.kind
                color: root.markColor
            }
        }
    }
}
