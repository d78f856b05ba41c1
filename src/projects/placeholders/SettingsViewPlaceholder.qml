import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui

// PLACEHOLDER for the settings subsystem's SettingsView (made with no arguments).
Page {
    id: root

    objectName: "settings_placeholder"
    title: "Settings (placeholder)"
    header: NavigationBar { title: root.title }
    background: Rectangle { color: NamedColors.windowBackground }

    Label {
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Placeholder: the settings screen comes with the settings subsystem."
        opacity: 0.6
    }
}
