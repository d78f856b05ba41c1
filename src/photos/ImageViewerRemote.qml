import QtQuick
import Plumbrook.Foundation
import Plumbrook.Photos

// The zoomable viewer: one picture fitted on a dark backdrop. A drag moves and
// tilts it and fades the backdrop; a pinch (or the wheel) zooms about the
// point where it began; everything springs back on release. A double tap
// zooms in about the tapped point, or back out.
Item {
    id: root

    property string imageURL
    // The drag's translation and where it was predicted to come to rest.
    property real dragX: 0
    property real dragY: 0
    property point dragPredicted: Qt.point(0, 0)
    // The zoom: scale about a unit anchor, then an offset.
    property real zoom: 1
    property point anchor: Qt.point(0.5, 0.5)
    property real offsetX: 0
    property real offsetY: 0
    readonly property bool pinching: pinch.active

    objectName: "image_viewer_remote"

    ImageViewerRemoteModel {
        id: model
        imageURL: root.imageURL
    }

    Rectangle {
        objectName: "image_viewer_backdrop"
        anchors.fill: parent
        color: NamedColors.scrim
        opacity: Math.max(0, 1 - (Math.abs(root.dragX) + Math.abs(root.dragY)) / 1000)
    }

    Image {
        id: picture
        objectName: "image_viewer_picture"
        anchors.centerIn: parent
        width: parent.width
        height: parent.height
        source: model.source
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        autoTransform: true
        cache: true

        transform: [
            Scale {
                origin.x: root.anchor.x * picture.width
                origin.y: root.anchor.y * picture.height
                xScale: root.zoom
                yScale: root.zoom
            },
            Translate { x: root.offsetX + root.dragX; y: root.offsetY + root.dragY },
            Rotation {
                origin.x: picture.width / 2 + root.offsetX + root.dragX
                origin.y: picture.height / 2 + root.offsetY + root.dragY
                angle: root.dragX / 30
            }
        ]
    }

    DragHandler {
        id: drag
        target: null
        dragThreshold: 10
        enabled: !pinch.active
        onTranslationChanged: {
            root.dragX = translation.x
            root.dragY = translation.y
            const v = centroid.velocity
            root.dragPredicted = Qt.point(translation.x + v.x * 0.25, translation.y + v.y * 0.25)
        }
        onActiveChanged: {
            if (active)
                return
            const fling = model.isFling(Qt.point(root.dragX, root.dragY), root.dragPredicted)
            // A fling comes back without overshoot, any other release with a little.
            dragXBack.easing.type = fling ? Easing.OutCubic : Easing.OutBack
            dragYBack.easing.type = dragXBack.easing.type
            dragBack.restart()
        }
    }

    PinchHandler {
        id: pinch
        target: null
        property point start
        onActiveChanged: {
            if (active) {
                zoomBack.stop()
                start = centroid.position
                root.anchor = Qt.point(start.x / Math.max(1, root.width), start.y / Math.max(1, root.height))
            } else {
                zoomBack.restart()
            }
        }
        onActiveScaleChanged: if (active) root.zoom = activeScale
        onCentroidChanged: {
            if (!active)
                return
            root.offsetX = centroid.position.x - start.x
            root.offsetY = centroid.position.y - start.y
        }
    }

    WheelHandler {
        id: wheel
        target: null
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            zoomBack.stop()
            if (root.zoom === 1)
                root.anchor = Qt.point(point.position.x / Math.max(1, root.width), point.position.y / Math.max(1, root.height))
            root.zoom = Math.max(1, Math.min(8, root.zoom * Math.pow(1.0015, event.angleDelta.y)))
        }
    }

    TapHandler {
        onDoubleTapped: (eventPoint) => {
            if (root.zoom !== 1) {
                zoomBack.restart()
                return
            }
            root.anchor = Qt.point(eventPoint.position.x / Math.max(1, root.width),
                                   eventPoint.position.y / Math.max(1, root.height))
            zoomIn.restart()
        }
    }

    ParallelAnimation {
        id: dragBack
        NumberAnimation { id: dragXBack; target: root; property: "dragX"; to: 0; duration: 600 }
        NumberAnimation { id: dragYBack; target: root; property: "dragY"; to: 0; duration: 600 }
    }

    ParallelAnimation {
        id: zoomBack
        NumberAnimation { target: root; property: "zoom"; to: 1; duration: 600; easing.type: Easing.OutBack }
        NumberAnimation { target: root; property: "offsetX"; to: 0; duration: 600; easing.type: Easing.OutBack }
        NumberAnimation { target: root; property: "offsetY"; to: 0; duration: 600; easing.type: Easing.OutBack }
        PropertyAction { target: root; property: "anchor"; value: Qt.point(0.5, 0.5) }
    }

    NumberAnimation {
        id: zoomIn
        target: root
        property: "zoom"
        to: 2.5
        duration: 300
        easing.type: Easing.OutCubic
    }
}
