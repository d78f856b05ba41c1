import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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

    // A tablet puts all four action buttons on one row; a wider window shows a tablet's column.
    readonly property bool isPad: Presentation.contentWidth(width) >= 700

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

    ProjectDetailsList {
        id: issueList
        // Held to the page's bottom at the height below the bar: a page covered by another one
        // lays out without its bar, and a taller list would move up its content at the end.
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: root.height - (root.header ? root.header.height : 0)
        visible: vm.hasProject
        model: vm.hasProject ? vm.issues : null
        interactive: !reorder.active
        viewModel: vm
        isPad: root.isPad
        reorderActive: reorder.active
        draggedId: reorder.draggedId
        onPick: (source) => root.activePicker = source
        onCreateIssue: root.showCreateIssueView = true
        onOpenIssue: (issueId) => root.showIssueDetails = issueId
        onLift: (row, grabY) => root.beginReorder(row, grabY)
        onDragMoved: (listY) => root.moveReorder(listY)
        onDragEnded: (dropped) => root.endReorder(dropped)
        onRowGone: (row) => {
            if (reorder.active && reorder.holder === row)
                root.endReorder(false)
        }
    }

    // The one reorder gesture of the issue rows. A long press lifts a row; over another row the
    // lifted issue takes that row's place at once; held near the top or bottom edge the list
    // scrolls under it; lifting the finger anywhere stores the order on screen; a gesture taken
    // away (or Escape) puts the order from before the drag back and stores nothing. Rows are
    // hit-tested at their laid-out places, so the order on screen is the one stored.
    QtObject {
        id: reorder
        objectName: "issue_reorder"

        property bool active: false
        property string draggedId
        property var liftedIssue
        // The row delegate that holds the pointer.
        property Item holder: null
        // The pointer in the list's viewport, and where on the row it took hold.
        property real pointerY: 0
        property real grabOffset: 0
        // The row last entered, so each row is entered once per pass.
        property string hoveredId
        property bool hovering: false
        // Within this distance of an edge the list scrolls.
        readonly property real edge: 64
        readonly property real scrollStep: 12
    }

    function beginReorder(slot, grabY) {
        if (reorder.active)
            return
        vm.beginDrag(slot.issueId)
        reorder.draggedId = slot.issueId
        reorder.liftedIssue = slot.issue
        reorder.holder = slot
        reorder.grabOffset = grabY
        reorder.pointerY = slot.mapToItem(issueList, 0, grabY).y
        reorder.hoveredId = slot.issueId
        reorder.hovering = true
        reorder.active = true
    }

    function moveReorder(listY) {
        reorder.pointerY = listY
        hitTestReorder()
    }

    function hitTestReorder() {
        if (!reorder.active)
            return
        issueList.forceLayout()
        const index = issueList.indexAt(issueList.columnWidth / 2, reorder.pointerY + issueList.contentY)
        const slot = index >= 0 ? issueList.itemAtIndex(index) : null
        if (!slot) {
            reorder.hovering = false
            return
        }
        const issueId = vm.issues.issueIdAt(index)
        if (reorder.hovering && issueId === reorder.hoveredId)
            return
        reorder.hovering = true
        reorder.hoveredId = issueId
        vm.dragEntered(issueId)
    }

    // Dropped (anywhere): the order on screen is stored. Otherwise the drag is undone.
    function endReorder(dropped) {
        if (!reorder.active)
            return
        reorder.active = false
        reorder.holder = null
        reorder.hovering = false
        if (dropped)
            vm.endDrag()
        else
            vm.cancelDrag()
    }

    // Escape while a row is lifted undoes the drag rather than leaving the screen.
    function escapePressed() {
        if (!reorder.active)
            return false
        endReorder(false)
        return true
    }

    Timer {
        objectName: "issue_reorder_autoscroll"
        interval: 16
        repeat: true
        running: reorder.active
                 && (reorder.pointerY < reorder.edge || reorder.pointerY > issueList.height - reorder.edge)
        onTriggered: {
            const step = reorder.pointerY < reorder.edge ? -reorder.scrollStep : reorder.scrollStep
            const top = issueList.originY
            const bottom = Math.max(top, issueList.originY + issueList.contentHeight - issueList.height)
            const next = Math.max(top, Math.min(bottom, issueList.contentY + step))
            if (next === issueList.contentY)
                return
            issueList.contentY = next
            root.hitTestReorder()
        }
    }

    // The lifted row, following the pointer above the list.
    Rectangle {
        objectName: "issue_reorder_lifted"
        visible: reorder.active
        x: issueList.leftMargin
        // Within the list's bounds, where the pointer holds it.
        y: issueList.y + Math.max(0, Math.min(issueList.height - height, reorder.pointerY - reorder.grabOffset))
        z: 10
        width: issueList.columnWidth
        height: liftedRow.height + 1
        color: SystemColors.systemBackground
        border.color: SystemColors.border

        Column {
            id: liftedRow
            x: 16
            width: parent.width - 32

            // The copy of the row is made while a row is lifted, and goes with the drag.
            Repeater {
                model: reorder.active ? [reorder.liftedIssue] : []
                delegate: IssueListItemView {
                    required property var modelData
                    width: parent.width
                    issue: modelData
                    backdropColor: SystemColors.systemBackground
                }
            }
        }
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
                issueId: value
            }
        }
        pageProperties: ({ projectId: root.projectId, speechRecognizer: root.speechRecognizer })
        onDismiss: vm.loadProjectDetails()
    }

    ActiveNavigationLink {
        id: createIssueLink
        destination: Component { IssueDetailsView {} }
        pageProperties: ({ projectId: root.projectId, speechRecognizer: root.speechRecognizer })
        onDismiss: vm.loadProjectDetails()
    }

    ActiveNavigationLink {
        id: editLink
        destination: Component { CreateOrEditProjectView {} }
        pageProperties: ({ projectId: root.projectId, speechRecognizer: root.speechRecognizer })
        onDismiss: vm.loadProjectDetails()
    }

    ActiveNavigationLink {
        id: reportLink
        destination: Component { ReportPreviewView {} }
        // The report is built as the page is pushed: the link reads the getter then.
        pageProperties: ({ get reportData() { return vm.buildReportData() } })
        // Leaving the report does not reload; it may ask for a review once after a share.
        onDismiss: ReviewPrompt.requestReviewOnce()
    }

    AlertToastModifier {
        anchors.fill: parent
        toast: vm.toastMessage
        onFinished: vm.clearToast()
    }
}
