import QtQuick
import Plumbrook.Foundation

// The green line along the bottom of a voice field's box, kept inside its rounded corners.
Rectangle {
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    anchors.leftMargin: 2
    anchors.rightMargin: 2
    height: 1
    color: NamedColors.voiceFieldAccent
}
