import QtQuick
import QtQuick.Controls
import Plumbrook.Ui
import Plumbrook.Photos

// PLACEHOLDER for the annotation editor, which is not built yet: shows the
// photograph and cannot draw or save, so no stored drawing is ever touched.
// The real editor takes the same inputs: `value` (the photograph record) and
// the saveDrawing(data) signal (data null for an empty drawing).
Page {
    id: root

    property var value
    signal saveDrawing(var data)

    readonly property url pictureUrl: {
        if (!value)
            return ""
        const photo = value.location
        return photo !== undefined && photo !== null ? photo : ""
    }

    objectName: "image_editor_placeholder"
    title: "Annotate Image (placeholder)"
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
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Placeholder: drawing comes with the annotation editor"
        color: "white"
        opacity: 0.7
        font.pixelSize: 12
    }
}
