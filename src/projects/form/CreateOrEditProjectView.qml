import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Issues
import Plumbrook.Projects

// The project form: six inputs under a bar whose button saves. The screen
// closes once the store has the project; a failed write shows a toast and
// keeps the form open with everything typed.
Page {
    id: root

    // The project to edit; undefined or null for a new project.
    property var projectId
    required property SpeechRecognizer speechRecognizer
    readonly property alias viewModel: viewModel

    objectName: "createOrEditProjectPage"
    title: viewModel.isEditMode ? "Update Project" : "Create Project"
    font.capitalization: Font.MixedCase

    CreateOrEditProjectViewModel {
        id: viewModel
        projectId: root.projectId
        onSaved: root.leave()
        onLoadFailed: root.leave()
    }

    function leave() {
        const stack = root.StackView.view
        if (stack && stack.currentItem === root)
            stack.pop()
    }

    // The form opens with the keyboard in its first field, as a desktop form does.
    StackView.onActivating: titleField.input.forceActiveFocus()

    background: Rectangle {
        color: NamedColors.windowBackground
    }

    header: NavigationBar {
        title: root.title

        ToolButton {

            Material.foreground: NamedColors.accentColor
            objectName: "project_save_btn"
            text: viewModel.isEditMode ? "Update" : "Save"
            enabled: viewModel.canSave
            onClicked: viewModel.save()
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // Scrolling puts the keyboard away.
        onMovementStarted: scroller.forceActiveFocus()

        ColumnLayout {
            id: form
            // Wider than a tablet, the form stands in a centred column of a tablet's width.
            x: (scroller.width - Presentation.contentWidth(scroller.width)) / 2 + 16
            y: 16
            width: Presentation.contentWidth(scroller.width) - 32
            spacing: 16

            VoiceInputTextField {
                id: titleField
                objectName: "project_title"
                Layout.fillWidth: true
                title: "Title"
                hint: "Title *"
                speechRecognizer: root.speechRecognizer
                text: viewModel.title
                onTextEdited: (text) => viewModel.title = text
            }

            VoiceInputTextEditor {
                objectName: "project_description"
                Layout.fillWidth: true
                title: "Description"
                hint: "Description"
                speechRecognizer: root.speechRecognizer
                text: viewModel.description
                onTextEdited: (text) => viewModel.description = text
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: datePicker.implicitHeight + 12
                radius: 4
                color: SystemColors.grayFill

                ClearableDatePicker {
                    id: datePicker
                    objectName: "project_date"
                    anchors.fill: parent
                    anchors.margins: 6
                    title: "Project Date"
                    date: viewModel.hasProjectDate ? viewModel.projectDate : undefined
                    onPicked: (year, month, day) => viewModel.pickDay(year, month, day)
                    onCleared: viewModel.clearProjectDate()
                }
            }

            VoiceInputTextField {
                objectName: "job_reference"
                Layout.fillWidth: true
                SpeechToTextEnabledKey.value: false
                title: "Reference"
                hint: "e.g. Job2141"
                speechRecognizer: root.speechRecognizer
                text: viewModel.reference
                onTextEdited: (text) => viewModel.reference = text
            }

            VoiceInputTextField {
                objectName: "job_location"
                Layout.fillWidth: true
                title: "Location"
                hint: "e.g. NewYork"
                speechRecognizer: root.speechRecognizer
                text: viewModel.location
                onTextEdited: (text) => viewModel.location = text
            }

            VoiceInputTextField {
                objectName: "client_name"
                Layout.fillWidth: true
                title: "Client"
                hint: "e.g. Jory Tennant"
                speechRecognizer: root.speechRecognizer
                text: viewModel.client
                onTextEdited: (text) => viewModel.client = text
            }
        }
    }

    AlertToastModifier {
        anchors.fill: parent
        toast: viewModel.toastMessage
        onFinished: viewModel.clearToast()
    }
}
