import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Issues

// PLACEHOLDER for the issues subsystem's IssueDetailsView. Takes what the real
// screen takes: the project's identifier and the issue's (none for a new issue).
Page {
    id: root

    property string projectId
    // The issue's identifier; undefined for a new, blank issue.
    property var issueId
    required property SpeechRecognizer speechRecognizer

    objectName: "issue_details_placeholder"
    title: "Issue (placeholder)"
    header: NavigationBar { title: root.title }
    background: Rectangle { color: NamedColors.windowBackground }

    Label {
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: (root.issueId ? "Issue " + root.issueId : "A new issue")
              + "\n\nPlaceholder: the issue screen comes with the issues subsystem."
        opacity: 0.6
    }
}
