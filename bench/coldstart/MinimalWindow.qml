import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The anchor: the least a Material Qt Quick application shows.
ApplicationWindow {
    width: 390
    height: 844
    visible: true
    title: "Minimal"
    Material.theme: Material.Light

    Label {
        anchors.centerIn: parent
        text: "Projects"
    }
}
