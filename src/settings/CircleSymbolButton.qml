import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui

// A round button with a white system symbol, 8 points inside its circle and 6
// points of padding outside it: the pick, edit and delete buttons over the
// logo and signature boxes. Its `text` is not drawn; a screen reader says it.
// The circle is its background, so the keyboard's ring goes round the circle,
// within the padding, where the box it stands in does not cut it.
AbstractButton {
    id: root

    property string symbol
    property color circleColor: NamedColors.overlayButton

    padding: 6
    topInset: 6
    bottomInset: 6
    leftInset: 6
    rightInset: 6
    implicitWidth: 20 + 16 + 12
    implicitHeight: implicitWidth

    background: Rectangle {
        radius: width / 2
        color: root.circleColor
        opacity: root.pressed ? 0.7 : 1
    }

    contentItem: Item {
        SystemImage {
            anchors.centerIn: parent
            name: root.symbol
            size: 20
            color: SystemColors.lightLabel
        }
    }
}
