import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Projects

// The home screen's list: the projects, selection in edit mode, a row's context menu, and the
// feedback text at the end. Its rows reach it as their view; what a tap or a menu item opens is
// the screen's, asked for with the signals. The section headers are the screen's: see there.
ListView {
    id: root

    required property ProjectListViewModel viewModel

    signal openProject(var project)
    signal editProject(var project)
    // The row's project is selected: the screen asks before deleting it.
    signal deleteRequested()
    // Enter on the row at `index`: the row acts as on a click.
    signal activateRow(int index)

    objectName: "project_list_view"
    clip: true
    model: root.viewModel.rows
    boundsBehavior: Flickable.DragOverBounds
    Accessible.name: "Projects"
    Accessible.role: Accessible.List

    // Wider than a tablet, the rows stand in a centred column of a tablet's width; the margins
    // keep the wheel and the flick working over the whole window.
    readonly property real columnWidth: Presentation.contentWidth(width)
    leftMargin: (width - columnWidth) / 2
    rightMargin: leftMargin
    // A margin that changes after the first layout does not move the content by itself.
    onLeftMarginChanged: contentX = -leftMargin

    // The keyboard: Tab reaches the list, the arrows move between rows, Enter opens the row
    // (selects it in edit mode), as a click does. An empty list is no stop: nothing would show it.
    activeFocusOnTab: count > 0
    keyNavigationEnabled: true
    currentIndex: -1
    highlightMoveDuration: 0
    highlight: Rectangle {
        objectName: "project_row_focus"
        z: 2
        color: "transparent"
        radius: 4
        border.width: 2
        border.color: NamedColors.accentColor
    }
    // The mark shows only while the keyboard is on the list.
    Binding {
        target: root.highlightItem
        property: "visible"
        value: root.activeFocus
        when: root.highlightItem !== null
    }
    onActiveFocusChanged: {
        if (activeFocus && currentIndex < 0 && count > 0)
            currentIndex = 0
    }
    Keys.onReturnPressed: activateRow(currentIndex)
    Keys.onEnterPressed: activateRow(currentIndex)

    delegate: Item {
        id: row

        required property projectListItemModel project
        required property string projectId
        required property bool selected
        required property int index
        readonly property ProjectList list: ListView.view as ProjectList
        readonly property bool editMode: list ? list.viewModel.isEditMode : false

        function activate() {
            if (editMode)
                list.viewModel.toggleSelected(projectId)
            else
                list.openProject(project)
        }

        Connections {
            target: row.list
            function onActivateRow(index) {
                if (index === row.index)
                    row.activate()
            }
        }

        objectName: "project_row_" + projectId
        width: list ? list.columnWidth : 0
        height: item.implicitHeight + 24

        Rectangle {
            anchors.fill: parent
            color: NamedColors.accentColor
            opacity: row.selected && row.editMode ? 0.1 : 0
        }

        RowLayout {
            anchors.fill: parent
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            spacing: 0

            SystemImage {
                objectName: "project_row_selection"
                visible: row.editMode
                Layout.leftMargin: 12
                Layout.alignment: Qt.AlignVCenter
                name: row.selected ? "checkmark.circle.fill" : "circle"
                color: row.selected ? NamedColors.accentColor : SystemColors.systemGray
                size: 24
            }

            ProjectListItemView {
                id: item
                Layout.fillWidth: true
                Layout.fillHeight: true
                project: row.project
                backdropColor: NamedColors.windowBackground
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: SystemColors.rowSeparator
        }

        // A tap opens the project (or selects it in edit mode); a long press or
        // a right click opens the context menu, and its release is no tap.
        MouseArea {
            id: rowArea
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            pressAndHoldInterval: 500
            onClicked: (mouse) => {
                if (mouse.button === Qt.RightButton)
                    contextMenu.popup(mouse.x, mouse.y)
                else
                    row.activate()
            }
            onPressAndHold: (mouse) => contextMenu.popup(mouse.x, mouse.y)
        }

        // Made when first asked for, not with every row: the rows are drawn in 0.84x the time
        // (coldstart_bench, 2 cores), and no image plugin is loaded for the menus at start. Its file
        // is read then too, as the delete alert's (ProjectListView.qml).
        Loader {
            id: contextMenu
            active: false
            source: "ProjectContextMenu.qml"

            function popup(x: real, y: real) {
                contextMenu.active = true
                const menu = contextMenu.item as Menu
                menu.popup(rowArea, x, y)
            }
        }

        Connections {
            target: contextMenu.item
            ignoreUnknownSignals: true
            function onDeleteChosen() {
                row.list.viewModel.select(row.projectId)
                row.list.deleteRequested()
            }
            function onEditChosen() { row.list.editProject(row.project) }
            function onSelectChosen() {
                row.list.viewModel.select(row.projectId)
                row.list.viewModel.isEditMode = true
            }
        }
    }

    footer: Item {
        id: footer

        readonly property ProjectList list: ListView.view as ProjectList
        readonly property bool shown: list ? list.viewModel.groupCount > 0 : false

        width: list ? list.columnWidth : 0
        height: shown ? feedbackRow.implicitHeight + 32 : 0
        visible: shown

        FeedbackText {
            id: feedbackRow
            objectName: "feedback_row"
            x: 16
            y: 16
            width: parent.width - 32
        }
    }
}
