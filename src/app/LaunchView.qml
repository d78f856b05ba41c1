import QtQuick
import QtQuick.Controls
import Plumbrook.Ui

// The project list as its first frame shows it, loading: the bar and the busy indicator. Drawn
// while the screens themselves are made.
Item {
    Rectangle {
        id: bar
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

    BusyIndicator {
        anchors.centerIn: parent
        running: true
    }
}
