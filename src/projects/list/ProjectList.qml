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
    required property string feedbackText

    signal openProject(var project)
    signal editProject(var project)
    // The row's project is selected: the screen asks before deleting it.
    signal deleteRequested()

    objectName: "project_list_view"
    clip: true
    model: root.viewModel.rows
    boundsBehavior: Flickable.DragOverBounds
    Accessible.name: "Projects"
    Accessible.role: Accessible.List

    delegate: Item {
        id: row

        required property projectListItemModel project
        required property string projectId
        required property bool selected
        readonly property ProjectList list: ListView.view as ProjectList
        readonly property bool editMode: list ? list.viewModel.isEditMode : false

        objectName: "project_row_" + projectId
        width: ListView.view.width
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
                    contextMenu.popup(rowArea, mouse.x, mouse.y)
                else if (row.editMode)
                    row.list.viewModel.toggleSelected(row.projectId)
                else
                    row.list.openProject(row.project)
            }
            onPressAndHold: (mouse) => contextMenu.popup(rowArea, mouse.x, mouse.y)
        }

        Menu {
            id: contextMenu
            objectName: "project_context_menu"

            MenuItem {
                objectName: "context_delete"
                text: "Delete"
                Material.foreground: SystemColors.systemRed
                onTriggered: {
                    row.list.viewModel.select(row.projectId)
                    row.list.deleteRequested()
                }
            }
            MenuItem {
                objectName: "context_edit"
                text: "Edit"
                onTriggered: row.list.editProject(row.project)
            }
            MenuItem {
                objectName: "context_select"
                text: "Select"
                onTriggered: {
                    row.list.viewModel.select(row.projectId)
                    row.list.viewModel.isEditMode = true
                }
            }
        }
    }

    footer: Item {
        id: footer

        readonly property ProjectList list: ListView.view as ProjectList
        readonly property bool shown: list ? list.viewModel.groupCount > 0 : false

        width: ListView.view.width
        height: shown ? feedbackRow.implicitHeight + 32 : 0
        visible: shown

        FeedbackText {
            id: feedbackRow
            objectName: "feedback_row"
            x: 16
            y: 16
            width: parent.width - 32
            text: footer.list ? footer.list.feedbackText : ""
        }
    }
}
