import QtQuick
import QtQuick.Controls

// Pull to refresh for a Flickable: pulling its content down past `threshold`
// and letting go emits refresh(); the spinner stays until the owner sets
// `refreshing` back to false. Place it over the flickable.
Item {
    id: root

    required property Flickable flickable
    property bool refreshing: false
    property real threshold: 70

    signal refresh()

    readonly property real pull: flickable ? Math.max(0, -flickable.verticalOvershoot) : 0

    x: flickable ? flickable.x : 0
    y: flickable ? flickable.y : 0
    width: flickable ? flickable.width : 0
    height: 48
    z: 10

    BusyIndicator {
        objectName: "refresh_indicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        width: 32
        height: 32
        running: root.refreshing || root.pull > 0
        visible: running
        opacity: root.refreshing ? 1 : Math.min(1, root.pull / root.threshold)
    }

    Connections {
        target: root.flickable
        function onDragEnded() {
            if (root.pull >= root.threshold && !root.refreshing)
                root.refresh()
        }
    }
}
