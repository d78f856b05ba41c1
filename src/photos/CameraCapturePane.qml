import QtQuick
import QtQuick.Controls
import QtMultimedia
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Photos

// The camera: a live preview and a shutter. The shot is written to a temporary
// file and handed on by path. Without a camera it says so and only offers Cancel.
Rectangle {
    id: root

    signal captured(string path)
    signal cancelled()

    color: NamedColors.photoBackground

    Loader {
        id: session
        anchors.fill: parent
        active: ImageSources.cameraAvailable
        sourceComponent: Item {
            CaptureSession {
                camera: Camera {
                    active: true
                }
                imageCapture: ImageCapture {
                    id: capture
                    onImageSaved: (requestId, path) => root.captured(path)
                    onErrorOccurred: (requestId, error, message) => console.warn("Camera capture failed:", message)
                }
                videoOutput: preview
            }

            VideoOutput {
                id: preview
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectFit
            }

            RoundButton {
                objectName: "camera_shutter"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 32
                width: 72
                height: 72
                enabled: capture.readyForCapture
                Accessible.name: "Take Photo"
                onClicked: capture.captureToFile(ImageSources.newCaptureFile())
            }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 12
        visible: !session.active

        SystemImage {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "camera"
            size: 48
            color: SystemColors.lightLabel
            opacity: 0.6
        }

        Label {
            objectName: "camera_unavailable_hint"
            text: ImageSources.cameraUnavailableHint
            color: SystemColors.lightLabel
        }
    }

    Button {
        objectName: "camera_cancel"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 12
        text: "Cancel"
        flat: true
        font.capitalization: Font.MixedCase
        Accessible.name: text
        onClicked: root.cancelled()
    }
}
