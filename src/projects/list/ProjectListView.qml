import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Issues
import Plumbrook.Projects

// The home screen: the projects in their sections, search, pull to refresh,
// edit mode with multi-select delete, the floating create button, the empty
// state, the feedback text and the settings link.
Page {
    id: root

    // The dictation engine of the voice fields on the screens this one opens.
    required property SpeechRecognizer speechRecognizer
    // Multi-selection mode of the list.
    property alias isEditMode: viewModel.isEditMode
    property alias showDetailsFor: detailsLink.value
    property alias editItem: editLink.value
    property alias showCreateProjectView: createLink.isActive
    property alias showSettings: settingsLink.isActive
    readonly property alias viewModel: viewModel

    objectName: "projectsPage"
    title: "Projects"
    font.capitalization: Font.MixedCase

    function refetch() {
        viewModel.fetchProjects()
    }

    function endEditMode() {
        viewModel.endEditMode()
    }

    // Asks before the selected projects are deleted.
    function askToDelete() {
        deleteAlert.active = true
        const alert = deleteAlert.item as Dialog
        alert.open()
    }

    ProjectListViewModel {
        id: viewModel
    }

    background: Rectangle {
        color: NamedColors.windowBackground
    }

    header: NavigationBar {
        title: "Projects"
        enabled: !viewModel.processing

        leading: [
            ToolButton {
                Material.foreground: NamedColors.accentColor
                objectName: "settings_link"
                text: "Settings"
                visible: !root.isEditMode
                onClicked: root.showSettings = true
            },
            ToolButton {
                Material.foreground: NamedColors.accentColor
                objectName: "cancel_edit_button"
                text: "Cancel"
                visible: root.isEditMode
                onClicked: root.endEditMode()
            }
        ]

        ToolButton {
            Material.foreground: NamedColors.accentColor
            objectName: "edit_button"
            text: "Edit"
            visible: !root.isEditMode
            onClicked: root.isEditMode = true
        }
        ToolButton {
            Material.foreground: NamedColors.accentColor
            objectName: "delete_selected_button"
            text: "Delete"
            visible: root.isEditMode
            enabled: viewModel.selectionCount > 0
            onClicked: root.askToDelete()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        enabled: !viewModel.processing

        SearchField {
            objectName: "project_search_field"
            Layout.fillWidth: true
            Layout.maximumWidth: Presentation.contentWidth(root.width) - 24
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 12
            Layout.bottomMargin: 4
            text: viewModel.searchQuery
            onTextEdited: viewModel.searchQuery = text
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ProjectList {
                id: list
                anchors.fill: parent
                viewModel: root.viewModel
                onOpenProject: (project) => root.showDetailsFor = project
                onEditProject: (project) => root.editItem = project
                onDeleteRequested: root.askToDelete()

                // Made here rather than in the list's file: there the list's own `section`
                // property would be taken for the header's, and a reused header kept its old text.
                section.property: "section"
                section.delegate: Item {
                    required property string section

                    width: Presentation.contentWidth(ListView.view.width)
                    height: section.length > 0 ? header.implicitHeight + 16 : 0
                    visible: section.length > 0

                    Label {
                        id: header
                        objectName: "project_section_header"
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 4
                        text: parent.section
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        opacity: 0.6
                    }
                }
            }

            PullToRefresh {
                id: refresher
                flickable: list
                onRefresh: {
                    refreshing = true
                    viewModel.refresh()
                }
                Connections {
                    target: viewModel
                    function onFetchFinished() {
                        refresher.refreshing = false
                    }
                }
            }

            BusyIndicator {
                objectName: "project_list_progress"
                anchors.centerIn: parent
                running: viewModel.processing && viewModel.groupCount === 0
                visible: running
            }

            // Made only while shown, from its own file: with projects, the rows are drawn in 0.97x
            // the time once the list's first read is quick (coldstart_bench --against, 2 cores).
            Loader {
                id: emptyState
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Presentation.contentWidth(parent.width)
                active: !viewModel.processing && viewModel.groupCount === 0
                source: "ProjectListEmptyState.qml"
            }

            Connections {
                target: emptyState.item
                function onCreateProject() { root.showCreateProjectView = true }
            }

            RoundButton {
                objectName: "create_project_button"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 16
                // At the column's edge, as on a tablet.
                anchors.rightMargin: 16 + (parent.width - Presentation.contentWidth(parent.width)) / 2
                width: 60
                height: 60
                visible: !root.isEditMode && viewModel.showFabButton
                Material.background: NamedColors.accentColor
                Material.elevation: 3
                Accessible.name: "Create project"
                contentItem: SystemImage {
                    name: "plus"
                    color: SystemColors.lightLabel
                    size: 36
                }
                onClicked: root.showCreateProjectView = true
            }
        }
    }

    // The alert, the feedback text's notice and the rows' context menu are made, and their files
    // read, when first asked for: the rows are drawn in 0.94x the time once the list's first read
    // is quick (coldstart_bench --against, 2 cores).
    Loader {
        id: deleteAlert
        active: false
        source: "DeleteProjectsAlert.qml"
    }

    Connections {
        target: deleteAlert.item
        function onAccepted() { viewModel.confirmDeletion() }
        function onRejected() {
            // Outside edit mode the selection was only the pressed row's: it goes with the alert.
            if (!root.isEditMode)
                viewModel.clearSelection()
        }
    }

    // The screens this one opens are compiled when first opened, so the list's first frame does
    // not wait for them or for what they use.
    CustomNavigationLink {
        id: detailsLink
        destination: Qt.resolvedUrl("ProjectDetailsDestination.qml")
        pageProperties: ({ speechRecognizer: root.speechRecognizer })
        onDismiss: root.refetch()
    }

    CustomNavigationLink {
        id: editLink
        destination: Qt.resolvedUrl("EditProjectDestination.qml")
        pageProperties: ({ speechRecognizer: root.speechRecognizer })
        onDismiss: root.refetch()
    }

    ActiveNavigationLink {
        id: createLink
        destination: Qt.resolvedUrl("CreateOrEditProjectView.qml")
        pageProperties: ({ speechRecognizer: root.speechRecognizer })
        onDismiss: root.refetch()
    }

    ActiveNavigationLink {
        id: settingsLink
        destination: Qt.resolvedUrl("SettingsDestination.qml")
        onDismiss: root.refetch()
    }

    AlertToastModifier {
        anchors.fill: parent
        toast: viewModel.toastMessage
        onFinished: viewModel.clearToast()
    }

    StackView.onActivated: ReviewPrompt.requestReviewOnce()
}
