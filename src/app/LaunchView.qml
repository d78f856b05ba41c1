import QtQuick
import QtQuick.Controls
import Plumbrook.Ui

// The launch view: the project list's bar, still, as a phone's launch screen shows the first
// screen's outline. Shown for the first frame, while the screens themselves are made; the list
// shows its own busy indicator should its fetch take longer.
Item {
    Rectangle {
        width: parent.width
        height: 48
        color: SystemColors.barBackground

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: SystemColors.separator
        }

        Label {
            anchors.centerIn: parent
            text: "Projects"
            font.bold: true
            font.pixelSize: 17
            color: SystemColors.label
        }
    }
}
