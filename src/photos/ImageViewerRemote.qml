import QtQuick
import QtQuick.Window
import Plumbrook.Foundation
import Plumbrook.Photos

// The zoomable viewer: one picture fitted on a dark backdrop. A drag moves and
// tilts it and fades the backdrop; a pinch zooms about the point where it
// began and moves with the fingers; both spring back on release. On a desktop
// the wheel zooms about the pointer and a double click zooms in about it; the
// zoom stays until a double click takes it back out. It fades in as it appears.
Item {
    id: root

    property string imageURL
    // The drag's translation and where it was predicted to come to rest.
    property real dragX: 0
    property real dragY: 0
    property point dragPredicted: Qt.point(0, 0)
    // The zoom: scale about a unit anchor, then an offset.
    property real zoom: 1
    property real anchorX: 0.5
    property real anchorY: 0.5
    property real offsetX: 0
    property real offsetY: 0
    readonly property bool pinching: pinch.isPinching

    objectName: "image_viewer_remote"

    // Inserted, it fades in; a parent that removes it with animation fades it out first.
    opacity: 0
    Component.onCompleted: opacity = 1
    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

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
        // A picture the app draws is drawn sharp for this screen, zoomed in too; a file is shown as it is.
        sourceSize: model.drawn ? Qt.size(pictureSide, pictureSide) : undefined
        readonly property real pictureSide: model.pictureSourceDimension(Screen.width, Screen.height, Screen.devicePixelRatio)
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        autoTransform: true
        cache: true

        transform: [
            Scale {
                origin.x: root.anchorX * picture.width
                origin.y: root.anchorY * picture.height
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
        enabled: !pinch.isPinching
        onTranslationChanged: {
            dragBack.stop()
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
            dragXBack.easing = fling ? ViewerSprings.flingBack : ViewerSprings.springBack
            dragYBack.easing = dragXBack.easing
            dragBack.restart()
        }
    }

    // The pinch follows the fingers, and springs back to rest when they lift.
    PinchZoom {
        id: pinch
        objectName: "image_viewer_pinch"
        target: root
        onIsPinchingChanged: {
            if (isPinching) {
                zoomBack.stop()
                zoomIn.stop()
            }
        }
        onScaleChanged: if (isPinching) root.zoom = scale
        onAnchorChanged: {
            if (isPinching) {
                root.anchorX = anchor.x
                root.anchorY = anchor.y
            }
        }
        onOffsetChanged: {
            if (isPinching) {
                root.offsetX = offset.x
                root.offsetY = offset.y
            }
        }
        onEnded: zoomBack.restart()
    }

    WheelHandler {
        id: wheel
        target: null
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        enabled: !pinch.isPinching
        onWheel: (event) => {
            zoomBack.stop()
            if (root.zoom === 1) {
                root.anchorX = point.position.x / Math.max(1, root.width)
                root.anchorY = point.position.y / Math.max(1, root.height)
            }
            root.zoom = Math.max(1, Math.min(8, root.zoom * Math.pow(1.0015, event.angleDelta.y)))
        }
    }

    TapHandler {
        // Fingers of a pinch are no taps.
        enabled: !pinch.isPinching
        onDoubleTapped: (eventPoint) => {
            if (root.zoom !== 1) {
                zoomBack.restart()
                return
            }
            root.anchorX = eventPoint.position.x / Math.max(1, root.width)
            root.anchorY = eventPoint.position.y / Math.max(1, root.height)
            zoomIn.restart()
        }
    }

    ParallelAnimation {
        id: dragBack
        NumberAnimation { id: dragXBack; target: root; property: "dragX"; to: 0; duration: ViewerSprings.duration }
        NumberAnimation { id: dragYBack; target: root; property: "dragY"; to: 0; duration: ViewerSprings.duration }
    }

    // Back to rest: scale 1 about the centre, no offset.
    ParallelAnimation {
        id: zoomBack
        objectName: "image_viewer_zoom_back"
        NumberAnimation { target: root; property: "zoom"; to: 1; duration: ViewerSprings.duration; easing: ViewerSprings.springBack }
        NumberAnimation { target: root; property: "anchorX"; to: 0.5; duration: ViewerSprings.duration; easing: ViewerSprings.springBack }
        NumberAnimation { target: root; property: "anchorY"; to: 0.5; duration: ViewerSprings.duration; easing: ViewerSprings.springBack }
        NumberAnimation { target: root; property: "offsetX"; to: 0; duration: ViewerSprings.duration; easing: ViewerSprings.springBack }
        NumberAnimation { target: root; property: "offsetY"; to: 0; duration: ViewerSprings.duration; easing: ViewerSprings.springBack }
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
