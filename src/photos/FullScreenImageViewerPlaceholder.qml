import QtQuick
import QtQuick.Controls
import Plumbrook.Ui

// PLACEHOLDER for the full-screen viewer, which is not built yet: shows the
// photograph (its thumbnail when it has one) on black, without zoom or drawing.
// The real viewer takes the same inputs: `value` (the photograph record) and
// the saveDrawing(data) signal.
Page {
    id: root

    property var value
    signal saveDrawing(var data)

    readonly property url pictureUrl: {
        if (!value)
            return ""
        const thumb = value.thumbLocation
        if (thumb !== undefined && thumb !== null && String(thumb).length > 0)
            return thumb
        const photo = value.location
        return photo !== undefined && photo !== null ? photo : ""
    }

    objectName: "full_screen_image_viewer_placeholder"
    title: "Photo (placeholder)"
    header: NavigationBar { title: root.title }
    background: Rectangle { color: "black" }

    CustomImageView {
        anchors.fill: parent
        url: root.pictureUrl
        fillMode: Image.PreserveAspectFit
    }

    Label {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 24
        text: "Placeholder: zoom and drawing come with the full-screen viewer"
        color: "white"
        opacity: 0.7
        font.pixelSize: 12
    }
}
