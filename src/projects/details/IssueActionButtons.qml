import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Photos

// The buttons that make issues: Camera, Import, Create, and Batch Import, on
// one row on a tablet, below the others on a phone.
ColumnLayout {
    id: root

    property bool isPad: false

    signal pick(var source)
    signal create()

    spacing: 8

    component ActionButton: ImageSourceButton {
        highlighted: true
        Material.accent: NamedColors.accentColor
        // On a narrow screen the buttons give up some of their padding rather than the card's edge.
        Layout.fillWidth: true
        Layout.maximumWidth: implicitWidth
    }

    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.fillWidth: true
        Layout.maximumWidth: implicitWidth
        spacing: 8

        ActionButton {
            objectName: "camera_button"
            source: ImageSources.camera()
            symbol: "camera"
            text: "Camera"
            onClicked: root.pick(source)
        }
        ActionButton {
            objectName: "import_button"
            source: ImageSources.photos(false)
            symbol: "photo"
            text: "Import"
            onClicked: root.pick(source)
        }
        SymbolButton {
            objectName: "create_issue_button"
            symbol: "pencil"
            text: "Create"
            highlighted: true
            Material.accent: NamedColors.accentColor
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            onClicked: root.create()
        }
        Loader {
            id: padBatch
            // The batch button keeps 32 of space on both sides of its label (a loader takes its
            // item's implicit width).
            Layout.preferredWidth: item ? implicitWidth + 64 : 0
            active: root.isPad
            visible: active
            sourceComponent: batchButton
        }
    }

    Loader {
        id: phoneBatch
        Layout.alignment: Qt.AlignHCenter
        Layout.fillWidth: true
        Layout.maximumWidth: 316
        // Clear of the card's edges on the narrowest phones.
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        active: !root.isPad
        visible: active
        sourceComponent: batchButton
    }

    // The batch button is made where it stands, so its clicks come through its loader.
    Connections {
        target: padBatch.item as ImageSourceButton
        function onClicked() { root.pick((padBatch.item as ImageSourceButton).source) }
    }
    Connections {
        target: phoneBatch.item as ImageSourceButton
        function onClicked() { root.pick((phoneBatch.item as ImageSourceButton).source) }
    }

    Component {
        id: batchButton

        ActionButton {
            objectName: "batch_import_button"
            source: ImageSources.photos(true)
            symbol: "photo.on.rectangle"
            text: "Batch Import"
        }
    }
}
