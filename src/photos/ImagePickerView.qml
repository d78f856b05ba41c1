import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Window
import Qt.labs.platform as Platform
import Plumbrook.Ui
import Plumbrook.Photos

// The picker sheet. Setting `imageSource` (an ImageSource) opens the picker for
// that source; the sheet clears it when it closes. The pictures are decoded off
// the UI thread and handed back once through imagePicked(picked), a
// pickedImages value in the picker's order:
// - library (photos): always once, an empty value on cancel;
// - camera and blank: once when a picture was taken or chosen (or could not be
//   read: count 0, failedCount 1); never on cancel.
// The library is the platform's file dialog where the desktop theme offers one,
// else the Qt Widgets dialog: the app must run on a QApplication. (The Qt Quick
// dialog that QtQuick.Dialogs falls back to cannot select several files.)
Item {
    id: root

    property var imageSource
    // Longer side of the delivered pictures in pixels; 0 keeps the full size.
    property alias maxPixelSize: loader.maxPixelSize
    readonly property bool busy: loader.busy
    readonly property bool hasSource: imageSource !== undefined && imageSource !== null

    signal imagePicked(var picked)

    // The library dialog of the current presentation, if any.
    property var _dialog: null

    function _open() {
        if (sheet.opened || sheet.visible)
            return
        sheet.open()
        if (!imageSource.isCamera) {
            // A new dialog for each presentation: a reused one would offer the
            // last selection again, several files even where one is allowed.
            _dialog = dialogComponent.createObject(root, {
                fileMode: imageSource.isPhotos && imageSource.isMultiple ? Platform.FileDialog.OpenFiles
                                                                         : Platform.FileDialog.OpenFile,
                // The picker may have been created before it was placed in a window.
                parentWindow: root.Window.window,
            })
            _dialog.open()
        }
    }

    function _close() {
        if (_dialog) {
            _dialog.close()
            _dialog.destroy()
            _dialog = null
        }
        sheet.close()
    }

    function _deliver(picked) {
        const source = root.imageSource
        _close()
        if (!source)
            return
        if (source.isPhotos || picked.count > 0 || picked.failedCount > 0)
            root.imagePicked(picked)
    }

    // Reads imageSource itself: bindings on it may not be updated yet here.
    onImageSourceChanged: {
        if (imageSource !== undefined && imageSource !== null) {
            _open()
        } else {
            loader.cancel()
            _close()
        }
    }

    PickedImageLoader {
        id: loader
        objectName: "image_picker_loader"
        onFinished: (picked) => root._deliver(picked)
    }

    Component {
        id: dialogComponent

        Platform.FileDialog {
            objectName: "image_picker_dialog"
            title: "Choose Photos"
            nameFilters: ImageSources.imageNameFilters
            folder: ImageSources.libraryFolder
        }
    }

    // A dialog made from a component sees nothing outside itself: its answer is taken here.
    Connections {
        target: root._dialog
        function onAccepted() { loader.load(root._dialog.files) }
        function onRejected() { loader.load([]) }
    }

    Popup {
        id: sheet
        objectName: "image_picker_sheet"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        dim: false
        padding: 0
        closePolicy: Popup.NoAutoClose
        onClosed: root.imageSource = undefined

        background: Rectangle { color: SystemColors.sheetDimming }

        Item {
            anchors.fill: parent

            // The spinner and the count on a dark card of their own: white text straight over
            // the dimmed page would stand on the list's rows and be hard to read.
            Rectangle {
                objectName: "image_picker_hud"
                anchors.centerIn: parent
                visible: spinner.running
                width: Math.max(120, hud.implicitWidth + 32)
                height: hud.implicitHeight + 32
                radius: 12
                color: SystemColors.hudBackground

                Column {
                    id: hud
                    anchors.centerIn: parent
                    spacing: 8

                    BusyIndicator {
                        id: spinner
                        anchors.horizontalCenter: parent.horizontalCenter
                        running: sheet.visible && !(root._dialog && root._dialog.visible)
                        Material.accent: SystemColors.lightLabel
                    }

                    Label {
                        objectName: "image_picker_progress"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: loader.busy && loader.total > 1
                        text: "Loading " + loader.completed + " of " + loader.total
                        color: SystemColors.lightLabel
                    }
                }
            }

            Loader {
                id: camera
                anchors.fill: parent
                active: root.hasSource && root.imageSource.isCamera && !loader.busy
                // By its file, so that its QtMultimedia import is loaded when the camera opens.
                source: "CameraCapturePane.qml"
            }

            Connections {
                target: camera.item
                ignoreUnknownSignals: true
                function onCaptured(path: string) { loader.loadCapture(path) }
                function onCancelled() { root._close() }
            }
        }
    }
}
