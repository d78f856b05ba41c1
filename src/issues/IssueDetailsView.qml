import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Photos
import Plumbrook.Issues

// The screen of one issue: its title, comment and assignee (typed or
// dictated, saved a second after the last change and again when the screen is
// left), its photographs in a grid (two columns from a width of 550), and
// deletion of a photograph or of the issue. Without an issue id it creates a
// new issue in the project first. Push it with a CustomNavigationLink:
//   destination: Component {
//       IssueDetailsView {
//           property var value
//           projectId: screen.projectId
//           issueId: value                     // absent: a new issue
//           speechRecognizer: screen.speechRecognizer
//       }
//   }
Page {
    id: root

    required property string projectId
    // The issue to show; undefined, null or "" makes a new one.
    property var issueId
    required property SpeechRecognizer speechRecognizer
    readonly property alias viewModel: viewModel
    // From this width on, the photographs stand two to a row.
    readonly property int twoColumnWidth: 550
    readonly property bool showsPhotographs: !viewModel.isEditing && viewModel.hasIssueId

    objectName: "issueDetailsView"
    title: "Issue Details"
    background: Rectangle {
        color: NamedColors.windowBackground

        // Beside the column of a window wider than a tablet, the wheel scrolls the screen too.
        WheelHandler {
            target: null
            onWheel: (event) => grid.scrollBy(event.pixelDelta.y !== 0 ? -event.pixelDelta.y : -event.angleDelta.y / 2)
        }
    }

    header: NavigationBar {
        title: root.title

        ToolButton {
            objectName: "issue_delete_button"
            Accessible.name: "Delete issue"
            contentItem: SystemImage {
                name: "trash"
                color: NamedColors.barDestructive
                size: 22
            }
            onClicked: issueDeleteAlert.open()
        }
    }

    IssueDetailsViewModel {
        id: viewModel
        projectId: root.projectId
        issueId: root.issueId !== undefined && root.issueId !== null ? String(root.issueId) : ""
    }

    // The screen goes out of sight (left, or a photograph's page pushed over it): save now.
    StackView.onDeactivated: viewModel.saveIssue()

    function leave() {
        const view = root.StackView.view
        if (!view || root.StackView.index < 0)
            return
        if (view.currentItem === root)
            view.pop()
        else if (root.StackView.index > 0)
            view.pop(view.get(root.StackView.index - 1, StackView.DontLoad))
    }

    Connections {
        target: viewModel
        function onIssueDeletedChanged() {
            if (viewModel.issueDeleted)
                leaveLater.start()
        }
    }

    // Leaves once the deletion's signal has been handled, not from inside it.
    Timer {
        id: leaveLater
        interval: 0
        onTriggered: root.leave()
    }

    IssuePhotoGrid {
        id: grid

        objectName: "issue_photo_grid"
        // Wider than a tablet, the screen stands in a centred column of a tablet's width.
        // Held to the page's bottom at the height below the bar: a page covered by another one
        // lays out without its bar, and a taller grid scrolled to its end would move up.
        anchors.bottom: parent.bottom
        height: root.height - (root.header ? root.header.height : 0)
        anchors.horizontalCenter: parent.horizontalCenter
        width: Presentation.contentWidth(parent.width)
        twoColumnWidth: root.twoColumnWidth
        leftMargin: padding
        rightMargin: padding
        bottomMargin: padding
        cellWidth: twoColumns ? contentColumnWidth / 2 : contentColumnWidth
        cellHeight: 250 + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // Rows that change in place: a new thumbnail, photograph or deletion leaves the view where it is.
        model: root.showsPhotographs ? viewModel.photos : null

        // The top stays in view when the fields above the photographs grow (the photo row
        // appears once the issue exists); elsewhere the view keeps its place.
        property bool atTop: true
        onContentYChanged: atTop = contentY <= originY + 0.5
        onOriginYChanged: {
            if (atTop)
                contentY = originY
        }

        // Holds the form, which is made below, where it can reach the page.
        header: Item {
            width: childrenRect.width
            height: childrenRect.height
        }

        delegate: Item {
            id: cell

            required property imageListItemModel record
            readonly property IssuePhotoGrid grid: GridView.view as IssuePhotoGrid

            width: cell.grid.cellWidth
            height: cell.grid.cellHeight

            IssuePhotoCell {
                objectName: "issue_photo_cell"
                x: cell.grid.twoColumns ? 4 : 0
                width: parent.width - (cell.grid.twoColumns ? 8 : 0)
                height: 250
                record: cell.record
                backdropColor: NamedColors.windowBackground
                onOpenRequested: (record) => cell.grid.openRequested(record)
                onDeleteRequested: (record) => cell.grid.deleteRequested(record)
                onDrawRequested: (record) => cell.grid.drawRequested(record)
            }
        }

        onOpenRequested: (record) => viewerLink.value = record
        onDeleteRequested: (record) => imageDeleteAlert.ask(record)
        onDrawRequested: (record) => {
            viewModel.logDrawTapped()
            editorLink.value = record
        }
    }

    // The fields and the photo buttons above the photographs: the grid's header, made here
    // rather than by the grid, whose header component could not reach the page.
    Column {
        parent: grid.headerItem
        width: grid.contentColumnWidth
        topPadding: grid.padding
        bottomPadding: root.showsPhotographs ? grid.padding : 0
        spacing: 8

        Label {
            objectName: "issue_autosave_caption"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Changes made are saved automatically"
            font.pixelSize: 11
            color: SystemColors.secondaryLabel
        }

        Column {
            width: parent.width
            spacing: 16

            VoiceInputTextField {
                objectName: "issue_title_field"
                width: parent.width
                title: "Title"
                hint: "Title"
                speechRecognizer: root.speechRecognizer
                text: viewModel.title
                onTextEdited: (text) => viewModel.title = text
            }

            VoiceInputTextEditor {
                objectName: "issue_comment_field"
                width: parent.width
                title: "Comment"
                hint: "Write comment here..."
                speechRecognizer: root.speechRecognizer
                text: viewModel.comment
                onTextEdited: (text) => viewModel.comment = text
            }

            VoiceInputTextField {
                objectName: "issue_assignee_field"
                width: parent.width
                title: "Assigned to"
                hint: "e.g. Jory Tennant"
                speechRecognizer: root.speechRecognizer
                text: viewModel.assignee
                onTextEdited: (text) => viewModel.assignee = text
            }
        }

        RowLayout {
            objectName: "issue_add_photo_row"
            width: parent.width
            visible: root.showsPhotographs
            spacing: 12

            ImageSourceButton {
                objectName: "issue_camera_button"
                Layout.fillWidth: true
                Layout.topMargin: grid.padding
                source: ImageSources.camera()
                symbol: "camera"
                text: "Camera"
                highlighted: true
                onClicked: picker.imageSource = ImageSources.camera()
            }

            ImageSourceButton {
                objectName: "issue_import_button"
                Layout.fillWidth: true
                Layout.topMargin: grid.padding
                source: ImageSources.photos(false)
                symbol: "photo"
                text: "Import"
                highlighted: true
                onClicked: picker.imageSource = ImageSources.photos(false)
            }
        }
    }

    ImagePickerView {
        id: picker
        // The first picture is the one added.
        onImagePicked: (picked) => viewModel.addPickedImages(picked)
    }

    CustomNavigationLink {
        id: viewerLink
        destination: Component { FullScreenImageViewer {} }
    }

    CustomNavigationLink {
        id: editorLink
        destination: Component { ImageEditorView {} }
    }

    // A drawing handed back by the viewer or the editor is stored for its photograph.
    Connections {
        target: viewerLink.page
        ignoreUnknownSignals: true
        function onSaveDrawing(data) { viewModel.saveAnnotation(viewerLink.value, data) }
    }

    Connections {
        target: editorLink.page
        ignoreUnknownSignals: true
        function onSaveDrawing(data) { viewModel.saveAnnotation(editorLink.value, data) }
    }

    ConfirmDeleteDialog {
        id: issueDeleteAlert
        objectName: "issue_delete_alert"
        title: "Delete"
        message: "Issue and its details including the images will be parmanently deleted."
        onDeleteConfirmed: viewModel.deleteIssue()
    }

    ConfirmDeleteDialog {
        id: imageDeleteAlert

        property var image

        function ask(record) {
            image = record
            open()
        }

        objectName: "image_delete_alert"
        title: "Delete Image"
        message: "This image will be parmanently deleted."
        onDeleteConfirmed: viewModel.deleteImage(image ? image.id : "")
        onClosed: image = undefined
    }

    AlertToastModifier {
        anchors.fill: parent
        toast: viewModel.toastMessage
        onFinished: viewModel.clearToast()
    }
}
