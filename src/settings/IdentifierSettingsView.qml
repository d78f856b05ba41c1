import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Settings

// The three words of the report's issue summary: one issue, several issues and
// "identified". Each row opens its text dialog; an empty field changes nothing.
Page {
    id: root

    required property SettingViewModel viewModel
    property alias showIssueInputDialog: issueInput.isPresented
    property alias showIssuesInputDialog: issuesInput.isPresented
    property alias showIdentifiedInputDialog: identifiedInput.isPresented

    objectName: "identifierSettingsPage"
    title: "Issue Identifiers"
    font.capitalization: Font.MixedCase

    background: Rectangle {
        color: NamedColors.windowBackground
    }

    header: NavigationBar {
        title: root.title
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: SystemColors.border
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 8
        spacing: 8

        SettingsCard {
            Layout.fillWidth: true
            Layout.maximumWidth: 700
            Layout.alignment: Qt.AlignHCenter

            SettingItemRowView {
                objectName: "issue_word_row"
                Layout.fillWidth: true
                title: "Issue"
                value: root.viewModel.issueWord
                alignment: Qt.AlignTop
                suffixIcon: "pencil"
                onClicked: root.showIssueInputDialog = !root.showIssueInputDialog
            }
            Divider {}
            SettingItemRowView {
                objectName: "issues_word_row"
                Layout.fillWidth: true
                title: "Issues"
                value: root.viewModel.issuesWord
                alignment: Qt.AlignTop
                suffixIcon: "pencil"
                onClicked: root.showIssuesInputDialog = !root.showIssuesInputDialog
            }
            Divider {}
            SettingItemRowView {
                objectName: "identified_word_row"
                Layout.fillWidth: true
                title: "Identified"
                value: root.viewModel.identifiedWord
                alignment: Qt.AlignTop
                suffixIcon: "pencil"
                onClicked: root.showIdentifiedInputDialog = !root.showIdentifiedInputDialog
            }
        }

        Label {
            Layout.fillWidth: true
            Layout.maximumWidth: 700
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: "Identifiers allow you to change how your audit reports are displayed. By changing the identifiers, reports could read '12 Snags found' rather than '12 Issues Identified'"
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: SystemColors.secondaryLabel
        }
    }

    TextInputDialogView {
        id: issueInput
        objectName: "issue_word_dialog"
        title: "'Issue' Label"
        text: root.viewModel.issueWord
        onSaved: (text) => root.viewModel.saveWord(SettingViewModel.Issue, text)
    }

    TextInputDialogView {
        id: issuesInput
        objectName: "issues_word_dialog"
        title: "'Issues' Label"
        text: root.viewModel.issuesWord
        onSaved: (text) => root.viewModel.saveWord(SettingViewModel.Issues, text)
    }

    TextInputDialogView {
        id: identifiedInput
        objectName: "identified_word_dialog"
        title: "Pdf Specifier"
        text: root.viewModel.identifiedWord
        onSaved: (text) => root.viewModel.saveWord(SettingViewModel.Identified, text)
    }

    AlertToastModifier {
        objectName: "settings_toast"
        anchors.fill: parent
        toast: root.viewModel.toastMessage
        onFinished: root.viewModel.clearToast()
    }
}
