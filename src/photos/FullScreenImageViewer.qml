import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Photos

// One photograph full screen on black in the zoomable viewer: annotated, drawn
// anew at the screen's size, when it has an annotated thumbnail, else the
// photograph, following every redrawn thumbnail. "Draw" (when drawings can be
// saved) opens the annotation editor and hands its drawing back through
// saveDrawing(data).
Page {
    id: root

    // The photograph's record.
    property var value
    property bool canDraw: true
    signal saveDrawing(var data)

    objectName: "full_screen_image_viewer"
    font.capitalization: Font.MixedCase
    background: Rectangle { color: NamedColors.photoBackground }

    header: NavigationBar {
        title: ""

        SymbolButton {
            objectName: "viewer_draw"
            visible: root.canDraw
            flat: true
            symbol: "pencil.line"
            text: "Draw"
            onClicked: {
                viewModel.logDrawTapped()
                editorLink.value = viewModel.imageModel
            }
        }
    }

    FullScreenImageViewerModel {
        id: viewModel
        imageModel: root.value
    }

    ImageViewerRemote {
        anchors.fill: parent
        imageURL: viewModel.pictureURL
    }

    CustomNavigationLink {
        id: editorLink
        destination: Component { ImageEditorView {} }
    }

    Connections {
        target: editorLink.page
        ignoreUnknownSignals: true
        function onSaveDrawing(data) { root.saveDrawing(data) }
    }
}
