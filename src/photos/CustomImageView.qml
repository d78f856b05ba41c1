import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui

// A stored picture by optional URL: a grey "N/A" box without one, a grey box
// with a spinner while it loads, a grey box with a broken-photo icon when the
// file is missing or cannot be decoded (never an endless spinner), else the
// picture, stretched to the frame unless the caller sets fillMode. Pictures are
// decoded off the UI thread and cached under the URL's full text, so a new "v"
// query value reloads a rewritten file.
Item {
    id: root

    // url, string, undefined or null
    property var url
    property alias fillMode: image.fillMode
    property alias sourceSize: image.sourceSize
    readonly property alias status: image.status
    readonly property alias paintedWidth: image.paintedWidth
    readonly property alias paintedHeight: image.paintedHeight
    readonly property bool hasUrl: url !== undefined && url !== null && String(url).length > 0

    implicitWidth: image.implicitWidth
    implicitHeight: image.implicitHeight

    // Each state's box is made only in that state, not with every picture: the project list's
    // rows are drawn in 0.98x the time (coldstart_bench --against, 2 cores).
    Loader {
        anchors.fill: parent
        active: !root.hasUrl
        sourceComponent: Rectangle {
            objectName: "image_not_available"
            color: NamedColors.imagePlaceholder

            Label {
                anchors.centerIn: parent
                text: "N/A"
                font.pixelSize: 15
                color: SystemColors.secondaryLabel
                opacity: 0.6
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: root.hasUrl && image.status !== Image.Ready && image.status !== Image.Error
        sourceComponent: Rectangle {
            objectName: "image_placeholder"
            color: NamedColors.imagePlaceholder

            BusyIndicator {
                anchors.centerIn: parent
                width: Math.min(48, parent.width * 0.6, parent.height * 0.6)
                height: width
                running: parent.visible
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: root.hasUrl && image.status === Image.Error
        sourceComponent: Rectangle {
            objectName: "image_unavailable"
            color: NamedColors.imagePlaceholder
            Accessible.role: Accessible.Graphic
            Accessible.name: "Photo unavailable"

            SystemImage {
                anchors.centerIn: parent
                name: "photo.badge.exclamationmark"
                size: Math.min(32, parent.width * 0.5, parent.height * 0.5)
                color: SystemColors.secondaryLabel
                opacity: 0.6
            }
        }
    }

    Image {
        id: image
        objectName: "image_picture"
        anchors.fill: parent
        visible: status === Image.Ready
        source: root.hasUrl ? root.url : ""
        asynchronous: true
        cache: true
        autoTransform: true
        fillMode: Image.Stretch
    }
}
