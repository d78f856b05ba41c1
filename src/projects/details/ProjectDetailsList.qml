import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Photos
import Plumbrook.Issues
import Plumbrook.Projects

// The project screen's scrolling content: the photographs, the project's card, the buttons that
// make issues, and the issue rows. Its header, rows and footer reach it as their view; what a
// button or a row asks for, the reorder gesture included, is the screen's, told with the signals.
ListView {
    id: root

    required property ProjectDetailsViewModel viewModel
    // A tablet puts all four action buttons on one row.
    property bool isPad: false
    // While a row is lifted, and the issue it carries.
    property bool reorderActive: false
    property string draggedId

    signal pick(var source)
    signal createIssue()
    signal openIssue(string issueId)
    // The reorder gesture of a row: lifted at grabY on it, the pointer moved to listY in the
    // list's viewport, the finger lifted (dropped) or the gesture taken away.
    signal lift(Item row, real grabY)
    signal dragMoved(real listY)
    signal dragEnded(bool dropped)
    // A row going during a drag: if it holds the drag, the drag cannot finish.
    signal rowGone(Item row)

    objectName: "issue_list"
    boundsBehavior: Flickable.DragOverBounds
    cacheBuffer: 400

    // Wider than a tablet, the screen's blocks stand in a centred column of a tablet's width;
    // the margins keep the wheel and the flick working over the whole window.
    readonly property real columnWidth: Presentation.contentWidth(width)
    leftMargin: (width - columnWidth) / 2
    rightMargin: leftMargin
    // A margin that changes after the first layout does not move the content by itself.
    onLeftMarginChanged: contentX = -leftMargin

    // The keyboard: Tab reaches the rows after the buttons above them (the list itself is no Tab
    // stop: Qt would put it before everything it holds), the arrows move between them, Enter
    // opens the issue.
    keyNavigationEnabled: true
    currentIndex: -1
    highlightMoveDuration: 0
    highlight: Rectangle {
        objectName: "issue_row_focus"
        z: 2
        color: "transparent"
        radius: 4
        border.width: 2
        border.color: NamedColors.accentColor
    }
    // The mark shows only while the keyboard is on the rows, not on a button above them.
    Binding {
        target: root.highlightItem
        property: "visible"
        value: root.Window.activeFocusItem === root
        when: root.highlightItem !== null
    }
    // The list keeps the keyboard itself, not its current row, which would take the keys.
    onCurrentItemChanged: {
        if (currentItem)
            currentItem.focus = false
    }
    // From the rows Tab and Shift+Tab go on from where the rows stand in the Tab order.
    Keys.onTabPressed: (event) => root.leaveRows(event, true)
    Keys.onBacktabPressed: (event) => root.leaveRows(event, false)
    Keys.onReturnPressed: openCurrent()
    Keys.onEnterPressed: openCurrent()

    // The rows' place in the Tab order, after the header's blocks.
    property Item rowsTabStop: null

    // The rows' Tab stop, reached, hands the keyboard on to the list.
    function takeKeyboard() {
        if (!rowsTabStop || root.Window.activeFocusItem !== rowsTabStop)
            return
        // The scope gives the keyboard back to what inside it last had it: nothing, but the list.
        for (let inner = rowsTabStop; inner && inner !== root; inner = inner.parent)
            inner.focus = false
        if (currentIndex < 0 && count > 0)
            currentIndex = 0
        root.forceActiveFocus(Qt.TabFocusReason)
        if (currentIndex >= 0)
            positionViewAtIndex(currentIndex, ListView.Contain)
    }

    function leaveRows(event, forward) {
        event.accepted = Window.activeFocusItem === root && rowsTabStop !== null
        if (event.accepted)
            rowsTabStop.nextItemInFocusChain(forward).forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    // What the keyboard reaches among the blocks above the rows is scrolled into view.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            if (root.rowsTabStop && root.Window.activeFocusItem === root.rowsTabStop) {
                handOver.start()
                return
            }
            for (let item = root.Window.activeFocusItem; item && item !== root; item = item.parent) {
                if (item.parent === root.headerItem) {
                    root.showInView(root.Window.activeFocusItem)
                    return
                }
            }
        }
    }

    // Once the focus change under way is over.
    Timer {
        id: handOver
        interval: 0
        onTriggered: root.takeKeyboard()
    }

    function showInView(item) {
        const top = item.mapToItem(contentItem, 0, 0).y
        const bottom = top + item.height
        const lowest = Math.max(originY, originY + contentHeight - height)
        if (top < contentY)
            contentY = Math.max(originY, top)
        else if (bottom > contentY + height)
            contentY = Math.min(lowest, bottom - height)
    }

    // Enter on a button above the rows is the button's, not the current row's.
    function openCurrent() {
        if (Window.activeFocusItem === root && !root.reorderActive && currentIndex >= 0 && currentIndex < count)
            root.openIssue(root.viewModel.issues.issueIdAt(currentIndex))
    }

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

    component Card: Rectangle {
        radius: 3
        color: NamedColors.cardBackground
    }

    // Each block has its width set outright: a strip laid out at width 0 would build a page
    // for every photograph at once. Heights follow what the project holds, never `visible`,
    // which also turns false while another screen covers this one: the header would fold up
    // and the list lose its place.
    header: Column {
        id: headerBlocks

        readonly property ProjectDetailsList list: ListView.view as ProjectDetailsList
        readonly property ProjectDetailsViewModel vm: list ? list.viewModel : null
        readonly property var project: vm ? vm.projectDetails : undefined
        readonly property int imageCount: vm ? vm.imageCount : 0

        width: list ? list.columnWidth : 0
        // The blocks stand apart by the platform's default spacing.
        spacing: 8

        // The photographs, or an invitation to make the first issue.
        SnappingHorizontalScrollView {
            objectName: "photo_strip"
            visible: headerBlocks.imageCount > 0
            width: headerBlocks.width
            height: headerBlocks.imageCount > 0 ? width * 9 / 16 : 0
            images: headerBlocks.vm ? headerBlocks.vm.imagesList : []
            imageFit: Image.PreserveAspectFit
            backdropColor: NamedColors.windowBackground
            onSaveDrawing: (record, data) => headerBlocks.vm.saveAnnotation(record, data)
        }

        Item {
            objectName: "no_photos_box"
            visible: headerBlocks.imageCount === 0
            width: headerBlocks.width
            height: headerBlocks.imageCount === 0 ? 250 : 0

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
                    isPad: headerBlocks.list.isPad
                    onPick: (source) => headerBlocks.list.pick(source)
                    onCreate: headerBlocks.list.createIssue()
                }
            }
        }

        // The project's fields, the card across the whole width.
        Item {
            width: headerBlocks.width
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
                        text: headerBlocks.project ? headerBlocks.project.title : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 22
                        wrapMode: Text.Wrap
                    }
                    InfoRowView {
                        visible: headerBlocks.project ? headerBlocks.project.description.length > 0 : false
                        Layout.fillWidth: true
                        title: "Description"
                        value: headerBlocks.project ? headerBlocks.project.description : ""
                    }
                    InfoRowView {
                        visible: headerBlocks.project ? headerBlocks.project.reference.length > 0 : false
                        Layout.fillWidth: true
                        title: "Reference"
                        value: headerBlocks.project ? headerBlocks.project.reference : ""
                    }
                    InfoRowView {
                        visible: headerBlocks.project ? headerBlocks.project.location.length > 0 : false
                        Layout.fillWidth: true
                        title: "Location"
                        value: headerBlocks.project ? headerBlocks.project.location : ""
                    }
                    InfoRowView {
                        visible: headerBlocks.project ? headerBlocks.project.client.length > 0 : false
                        Layout.fillWidth: true
                        title: "Client"
                        value: headerBlocks.project ? headerBlocks.project.client : ""
                    }
                    InfoRowView {
                        readonly property string date: headerBlocks.project ? DateStyle.abbreviatedDate(headerBlocks.project.projectDate) : ""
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
            visible: headerBlocks.imageCount > 0
            width: headerBlocks.width
            height: headerBlocks.imageCount > 0 ? createCard.height + 8 : 0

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
                        isPad: headerBlocks.list.isPad
                        onPick: (source) => headerBlocks.list.pick(source)
                        onCreate: headerBlocks.list.createIssue()
                    }
                }
            }
        }

        // The top of the issues card; the rows continue it.
        Rectangle {
            width: headerBlocks.width
            height: issuesTitle.implicitHeight + 6
            color: NamedColors.cardBackground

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
                    color: SystemColors.secondaryLabel
                    wrapMode: Text.Wrap
                }
            }
        }

        // Where the rows stand in the Tab order, below the buttons that make issues.
        Item {
            id: rowsTabStop
            objectName: "issue_rows_tab_stop"
            activeFocusOnTab: headerBlocks.list ? headerBlocks.list.count > 0 : false
            Component.onCompleted: if (headerBlocks.list) headerBlocks.list.rowsTabStop = rowsTabStop
        }
    }

    delegate: MouseArea {
        id: rowSlot

        required property issueListItemModel issue
        required property string issueId
        required property int index
        readonly property ProjectDetailsList list: ListView.view as ProjectDetailsList
        readonly property bool reorderActive: list ? list.reorderActive : false
        readonly property bool lifted: reorderActive && list.draggedId === issueId

        objectName: "issue_row_" + index
        width: list ? list.columnWidth : 0
        height: rowContent.height
        pressAndHoldInterval: 400
        // From the long press on, the pointer stays with the drag: the list must not flick.
        preventStealing: reorderActive

        onClicked: {
            if (!reorderActive)
                list.openIssue(issueId)
        }
        onPressAndHold: (mouse) => list.lift(rowSlot, mouse.y)
        onPositionChanged: (mouse) => {
            if (reorderActive)
                list.dragMoved(mapToItem(list, 0, mouse.y).y)
        }
        onReleased: list.dragEnded(true)
        onCanceled: list.dragEnded(false)
        // A row that goes while it holds the drag cannot finish it: the order goes back.
        Component.onDestruction: {
            if (reorderActive)
                list.rowGone(rowSlot)
        }

        Rectangle {
            id: rowContent

            width: rowSlot.width
            height: row.implicitHeight + 1
            color: NamedColors.cardBackground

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
        id: footerBlock

        readonly property ProjectDetailsList list: ListView.view as ProjectDetailsList
        readonly property bool empty: list ? list.count === 0 : true

        width: list ? list.columnWidth : 0
        height: empty ? 100 : 16
        color: empty ? NamedColors.cardBackground : "transparent"

        Label {
            objectName: "no_issue_text"
            anchors.fill: parent
            visible: footerBlock.empty
            text: "No issue created\nTap to add issue"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 17
            opacity: 0.6
        }
    }
}
