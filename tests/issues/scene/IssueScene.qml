import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Issues

// A project page that opens the issue screen at once, as the project screen would.
ApplicationWindow {
    id: window

    property string projectId
    property string issueId

    visible: true
    title: "Issue screen"
    color: NamedColors.windowBackground
    font.capitalization: Font.MixedCase
    Material.theme: Material.Light
    Material.accent: NamedColors.accentColor
    SpeechToTextEnabledKey.value: true

    SpeechRecognizer {
        id: recognizer
    }

    StackView {
        anchors.fill: parent
        initialItem: Page {
            header: NavigationBar { title: "Project Details" }
            background: Rectangle { color: NamedColors.windowBackground }

            Button {
                anchors.centerIn: parent
                text: "Open the issue"
                onClicked: issueLink.isActive = true
            }

            ActiveNavigationLink {
                id: issueLink
                destination: Component {
                    IssueDetailsView {
                        projectId: window.projectId
                        issueId: window.issueId
                        speechRecognizer: recognizer
                    }
                }
            }

            Component.onCompleted: issueLink.isActive = true
        }
    }

    AlertToastModifier {
        anchors.fill: parent
        toast: rootToasts.toastMessage
        onFinished: rootToasts.clearToast()
    }

    RootContentViewModel {
        id: rootToasts
    }
}
