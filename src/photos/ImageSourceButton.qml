import QtQuick
import QtQuick.Controls
import Plumbrook.Ui
import Plumbrook.Photos

// A picker button for one ImageSource. A camera button is disabled when there
// is no camera; hovering or tapping it then shows why.
Item {
    id: root

    property var source
    property alias text: button.text
    property alias symbol: button.symbol
    property alias highlighted: button.highlighted
    readonly property bool unavailable: source !== undefined && source !== null && source.isCamera
                                        && !ImageSources.cameraAvailable

    signal clicked()

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: button.text
    Accessible.description: unavailable ? ImageSources.cameraUnavailableHint : ""

    SymbolButton {
        id: button
        anchors.fill: parent
        enabled: !root.unavailable
        onClicked: root.clicked()
    }

    HoverHandler {
        id: hover
        enabled: root.unavailable
    }

    TapHandler {
        enabled: root.unavailable
        onTapped: hintTimer.restart()
    }

    Timer {
        id: hintTimer
        interval: 3000
    }

    ToolTip {
        objectName: "camera_unavailable_tooltip"
        visible: root.unavailable && (hover.hovered || hintTimer.running)
        text: ImageSources.cameraUnavailableHint
    }
}
