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
    readonly property color cardColor: NamedColors.cardBackground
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
        interactive: !reorder.active

        // The screen opens at its top, photo strip and title first: while the user has not
        // scrolled, the top stays in view as the header's blocks take their heights.
        property bool atTop: true
        onContentYChanged: atTop = contentY <= originY + 0.5
        onOriginYChanged: {
            if (atTop)
                contentY = originY
        }
        onModelChanged: {
            atTop = true
            contentY = originY
        }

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
                    width: Math.min(implicitWidth, parent.width - 16)
                    spacing: 12

                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Create issue or Import Image"
                        font.pixelSize: 17
                        opacity: 0.6
                    }
                    IssueActionButtons {
                        Layout.fillWidth: true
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
                        InfoRowView {
                            visible: root.project ? root.project.description.length > 0 : false
                            Layout.fillWidth: true
                            title: "Description"
                            value: root.project ? root.project.description : ""
                        }
                        InfoRowView {
                            visible: root.project ? root.project.reference.length > 0 : false
                            Layout.fillWidth: true
                            title: "Reference"
                            value: root.project ? root.project.reference : ""
                        }
                        InfoRowView {
                            visible: root.project ? root.project.location.length > 0 : false
                            Layout.fillWidth: true
                            title: "Location"
                            value: root.project ? root.project.location : ""
                        }
                        InfoRowView {
                            visible: root.project ? root.project.client.length > 0 : false
                            Layout.fillWidth: true
                            title: "Client"
                            value: root.project ? root.project.client : ""
                        }
                        InfoRowView {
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
                            Layout.fillWidth: true
                            Layout.leftMargin: 8
                            Layout.rightMargin: 8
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
                        objectName: "issue_reorder_hint"
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.bottomMargin: 12
                        text: "Long press and drag list item to re-order"
                        font.pixelSize: 12
                        color: NamedColors.secondaryLabel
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
            readonly property bool lifted: reorder.active && reorder.draggedId === issueId

            objectName: "issue_row_" + index
            width: issueList.width
            height: rowContent.height
            pressAndHoldInterval: 400
            // From the long press on, the pointer stays with the drag: the list must not flick.
            preventStealing: reorder.active

            onClicked: {
                if (!reorder.active)
                    root.showIssueDetails = issueId
            }
            onPressAndHold: (mouse) => root.beginReorder(rowSlot, mouse.y)
            onPositionChanged: (mouse) => {
                if (reorder.active)
                    root.moveReorder(mapToItem(issueList, 0, mouse.y).y)
            }
            onReleased: root.endReorder(true)
            onCanceled: root.endReorder(false)
            // A row that goes while it holds the drag cannot finish it: the order goes back.
            Component.onDestruction: {
                if (reorder.active && reorder.holder === rowSlot)
                    root.endReorder(false)
            }

            Rectangle {
                id: rowContent

                width: rowSlot.width
                height: row.implicitHeight + 1
                color: root.cardColor

                IssueListItemView {
                    id: row
                    objectName: "issue_list_item"
                    x: 16
                    width: parent.width - 32
                    // The lifted row leaves its place marked while it travels with the pointer.
                    opacity: rowSlot.lifted ? 0.25 : 1
                    issue: rowSlot.issue
                    backdropColor: NamedColors.windowBackground
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    height: 1
                    color: SystemColors.rowSeparator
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
        const index = issueList.indexAt(issueList.width / 2, reorder.pointerY + issueList.contentY)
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
        x: 0
        // Within the list's bounds, where the pointer holds it.
        y: issueList.y + Math.max(0, Math.min(issueList.height - height, reorder.pointerY - reorder.grabOffset))
        z: 10
        width: issueList.width
        height: liftedRow.height + 1
        color: "white"
        border.color: SystemColors.border

        Loader {
            id: liftedRow
            x: 16
            width: parent.width - 32
            active: reorder.active
            sourceComponent: IssueListItemView {
                issue: reorder.liftedIssue
                backdropColor: "white"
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
