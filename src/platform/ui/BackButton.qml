import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Ui

// The generic back control: a plain arrow, never the previous page's title.
ToolButton {
    id: root

    property color color: Material.foreground

    objectName: "navigation_back_button"
    Accessible.name: "Back"
    contentItem: SystemImage {
        name: "arrow.backward"
        color: root.enabled ? root.color : Qt.rgba(root.color.r, root.color.g, root.color.b, 0.4)
    }
}
