import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Photos
import Plumbrook.Issues
import Plumbrook.Projects
import Plumbrook.Report

// One project: its photographs in a paged strip, a header card, the buttons
// that make issues, and its issues, reordered by long press and drag. The
// issue rows are built lazily, and pictures load off the UI thread, so the
// screen shows before any thumbnail is ready.
Page {
    id: root

    property string projectId
    // The dictation engine of the voice fields on the screens this one opens.
    required property SpeechRecognizer speechRecognizer
    readonly property alias viewModel: vm
    // The issue whose screen is pushed.
    property alias showIssueDetails: issueLink.value
    property alias showCreateIssueView: createIssueLink.isActive
    // The image source whose picker is shown.
    property alias activePicker: picker.imageSource
    property alias showEditProject: editLink.isActive
    property alias showReport: reportLink.isActive

    // A tablet puts all four action buttons on one row.
    readonly property bool isPad: width >= 700
    readonly property color cardColor: Qt.rgba(1, 1, 1, 0.6)
    readonly property var project: vm.projectDetails

    objectName: "projectDetailsPage"
    title: "Project Details"
    font.capitalization: Font.MixedCase

    ProjectDetailsViewModel {
        id: vm
        projectId: root.projectId
        onShowImageEditorChanged: root.showIssueDetails = showImageEditor ? showImageEditor.issueId : undefined
    }

    background: Rectangle {
        color: NamedColors.windowBackground
    }

    header: NavigationBar {
        title: "Project Details"

        ToolButton {

            Material.foreground: NamedColors.accentColor
            objectName: "report_button"
            Accessible.name: "Report"
            contentItem: SystemImage {
                name: "square.and.arrow.up"
                color: NamedColors.accentColor
            }
            onClicked: root.showReport = true
        }
        ToolButton {
            Material.foreground: NamedColors.accentColor
            objectName: "edit_project_button"
            text: "Edit"
            onClicked: root.showEditProject = true
        }
    }

    component Card: Rectangle {
        radius: 3
        color: root.cardColor
    }

    ListView {
        id: issueList
        objectName: "issue_list"
        anchors.fill: parent
        visible: vm.hasProject
        model: vm.hasProject ? vm.issues : null
        boundsBehavior: Flickable.DragOverBounds
        cacheBuffer: 400

        // Each block has its width set outright: a strip laid out at width 0 would build a page
        // for every photograph at once.
        header: Column {
            width: issueList.width
            // The blocks stand apart by the platform's default spacing.
            spacing: 8

            // The photographs, or an invitation to make the first issue.
            SnappingHorizontalScrollView {
                objectName: "photo_strip"
                visible: vm.imageCount > 0
                width: issueList.width
                height: visible ? width * 9 / 16 : 0
                images: vm.imagesList
                imageFit: Image.PreserveAspectFit
                backdropColor: NamedColors.windowBackground
                onSaveDrawing: (record, data) => vm.saveAnnotation(record, data)
            }

            Item {
                objectName: "no_photos_box"
                visible: vm.imageCount === 0
                width: issueList.width
                height: visible ? 250 : 0

                ColumnLayout {
                    anchors.centerIn: parent
                    spacing: 12

                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Create issue or Import Image"
                        font.pixelSize: 17
                        opacity: 0.6
                    }
                    IssueActionButtons {
                        isPad: root.isPad
                        onPick: (source) => root.activePicker = source
                        onCreate: root.showCreateIssueView = true
                    }
                }
            }

            // The project's fields, the card across the whole width.
            Item {
                width: issueList.width
                height: headerCard.height

                Card {
                    id: headerCard
                    objectName: "project_header_card"
                    width: parent.width
                    height: fields.implicitHeight + 32

                    ColumnLayout {
                        id: fields
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 8

                        Label {
                            objectName: "project_details_title"
                            Layout.fillWidth: true
                            text: root.project ? root.project.title : ""
                            textFormat: Text.PlainText
                            font.pixelSize: 22
                            wrapMode: Text.Wrap
                        }
                        InforRowView {
                            visible: root.project ? root.project.description.length > 0 : false
                            Layout.fillWidth: true
                            title: "Description"
                            value: root.project ? root.project.description : ""
                        }
                        InforRowView {
                            visible: root.project ? root.project.reference.length > 0 : false
                            Layout.fillWidth: true
                            title: "Reference"
                            value: root.project ? root.project.reference : ""
                        }
                        InforRowView {
                            visible: root.project ? root.project.location.length > 0 : false
                            Layout.fillWidth: true
                            title: "Location"
                            value: root.project ? root.project.location : ""
                        }
                        InforRowView {
                            visible: root.project ? root.project.client.length > 0 : false
                            Layout.fillWidth: true
                            title: "Client"
                            value: root.project ? root.project.client : ""
                        }
                        InforRowView {
                            readonly property string date: root.project ? DateStyle.abbreviatedDate(root.project.projectDate) : ""
                            visible: date.length > 0
                            Layout.fillWidth: true
                            title: "Date"
                            value: date
                        }
                    }
                }
            }

            // With photographs, the action buttons get a card of their own.
            Item {
                visible: vm.imageCount > 0
                width: issueList.width
                height: visible ? createCard.height + 8 : 0

                Card {
                    id: createCard
                    objectName: "create_issue_card"
                    x: 4
                    y: 4
                    width: parent.width - 8
                    height: createColumn.implicitHeight + 16

                    ColumnLayout {
                        id: createColumn
                        width: parent.width
                        spacing: 8

                        Label {
                            Layout.topMargin: 6
                            Layout.leftMargin: 16
                            text: "Create issue"
                            font.pixelSize: 17
                            opacity: 0.6
                        }
                        IssueActionButtons {
                            Layout.alignment: Qt.AlignHCenter
                            isPad: root.isPad
                            onPick: (source) => root.activePicker = source
                            onCreate: root.showCreateIssueView = true
                        }
                    }
                }
            }

            // The top of the issues card; the rows continue it.
            Rectangle {
                width: issueList.width
                height: issuesTitle.implicitHeight + 6
                color: root.cardColor

                ColumnLayout {
                    id: issuesTitle
                    width: parent.width
                    y: 6
                    spacing: 0

                    Label {
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        text: "Issues"
                        font.pixelSize: 20
                        opacity: 0.6
                    }
                    Label {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.bottomMargin: 12
                        text: "Long press and drag list item to re-order"
                        font.pixelSize: 12
                        color: "gray"
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        delegate: MouseArea {
            id: rowSlot

            required property var issue
            required property string issueId
            required property int index
            property bool held: false
            // Where the row was grabbed, and the pointer in the list's coordinates.
            property real grabOffset: 0
            property real pointerY: 0

            objectName: "issue_row_" + index
            width: issueList.width
            height: rowContent.height
            pressAndHoldInterval: 400
            preventStealing: held

            onClicked: {
                if (!held)
                    root.showIssueDetails = issueId
            }
            onPressAndHold: (mouse) => {
                grabOffset = mouse.y
                pointerY = mapToItem(issueList, 0, mouse.y).y
                held = true
                vm.beginDrag(issueId)
            }
            onPositionChanged: (mouse) => {
                if (!held)
                    return
                pointerY = mapToItem(issueList, 0, mouse.y).y
                follow()
            }
            onReleased: endDrag()
            onCanceled: endDrag()

            // The lifted row follows the pointer.
            function follow() {
                rowContent.y = pointerY - grabOffset
            }

            // A drag commits the order on screen wherever it ends.
            function endDrag() {
                if (!held)
                    return
                held = false
                vm.endDrag()
            }

            // Near the top or bottom edge the list scrolls under the lifted row.
            Timer {
                interval: 16
                repeat: true
                running: rowSlot.held && (rowSlot.pointerY < 60 || rowSlot.pointerY > issueList.height - 60)
                onTriggered: {
                    const step = rowSlot.pointerY < 60 ? -8 : 8
                    const top = issueList.originY
                    const bottom = Math.max(top, issueList.originY + issueList.contentHeight - issueList.height)
                    issueList.contentY = Math.max(top, Math.min(bottom, issueList.contentY + step))
                    rowSlot.follow()
                }
            }

            Rectangle {
                id: rowContent

                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                width: rowSlot.width
                height: row.implicitHeight + 1
                color: rowSlot.held ? "white" : root.cardColor

                Drag.active: rowSlot.held
                Drag.source: rowSlot
                Drag.hotSpot.x: width / 2
                Drag.hotSpot.y: height / 2

                IssueListItemView {
                    id: row
                    objectName: "issue_list_item"
                    x: 16
                    width: parent.width - 32
                    issue: rowSlot.issue
                    backdropColor: rowSlot.held ? "white" : NamedColors.windowBackground
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    height: 1
                    color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
                }

                states: State {
                    when: rowSlot.held
                    ParentChange {
                        target: rowContent
                        parent: issueList
                    }
                    AnchorChanges {
                        target: rowContent
                        anchors.horizontalCenter: undefined
                        anchors.verticalCenter: undefined
                    }
                    PropertyChanges {
                        target: rowContent
                        z: 10
                        opacity: 0.9
                    }
                }
            }

            DropArea {
                anchors.fill: parent
                onEntered: {
                    // The row the dragged one just passed slides under the pointer on its way to
                    // its new place: that is not the user entering it again.
                    if (rowSlot.issueId === root.displacedIssueId)
                        return
                    if (vm.draggedIssueId !== "" && rowSlot.issueId !== vm.draggedIssueId) {
                        root.displacedIssueId = rowSlot.issueId
                        displacedTimer.restart()
                    }
                    vm.dragEntered(rowSlot.issueId)
                }
            }
        }

        footer: Rectangle {
            width: issueList.width
            height: issueList.count === 0 ? 100 : 16
            color: issueList.count === 0 ? root.cardColor : "transparent"

            Label {
                objectName: "no_issue_text"
                anchors.fill: parent
                visible: issueList.count === 0
                text: "No issue created\nTap to add issue"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 17
                opacity: 0.6
            }
        }

        move: Transition {
            NumberAnimation { properties: "y"; duration: 200; easing.type: Easing.OutQuad }
        }
        displaced: Transition {
            NumberAnimation { properties: "y"; duration: 200; easing.type: Easing.OutQuad }
        }
    }

    // The row that is sliding out of the dragged row's way, while it slides.
    property string displacedIssueId
    Timer {
        id: displacedTimer
        interval: 250
        onTriggered: root.displacedIssueId = ""
    }

    PullToRefresh {
        flickable: issueList
        refreshing: vm.processing && vm.hasProject
        onRefresh: vm.loadProjectDetails()
    }

    BusyIndicator {
        objectName: "project_details_progress"
        anchors.centerIn: parent
        running: !vm.hasProject && vm.processing
        visible: running
    }

    ImagePickerView {
        id: picker
        // Photographs are stored at most 1440 on their longer side: decode them no larger.
        maxPixelSize: 1440
        onImagePicked: (picked) => vm.createIssues(picked)
    }

    CustomNavigationLink {
        id: issueLink
        destination: Component {
            IssueDetailsView {
                property var value
                projectId: root.projectId
                issueId: value
                speechRecognizer: root.speechRecognizer
            }
        }
        onDismiss: vm.loadProjectDetails()
    }

    ActiveNavigationLink {
        id: createIssueLink
        destination: Component {
            IssueDetailsView {
                projectId: root.projectId
                speechRecognizer: root.speechRecognizer
            }
        }
        onDismiss: vm.loadProjectDetails()
    }

    ActiveNavigationLink {
        id: editLink
        destination: Component {
            CreateOrEditProjectView {
                projectId: root.projectId
                speechRecognizer: root.speechRecognizer
            }
        }
        onDismiss: vm.loadProjectDetails()
    }

    ActiveNavigationLink {
        id: reportLink
        destination: Component {
            ReportPreviewView {
                reportData: vm.buildReportData()
            }
        }
        // Leaving the report does not reload; it may ask for a review once after a share.
        onDismiss: ReviewPrompt.requestReviewOnce()
    }

    AlertToastModifier {
        anchors.fill: parent
        toast: vm.toastMessage
        onFinished: vm.clearToast()
    }
}
