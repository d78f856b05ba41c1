import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui

// PLACEHOLDER for the report subsystem's ReportPreviewView. Takes what the real
// screen takes: the report record (a reportDataModel), as `reportData` because
// every Item already has a `data` property.
Page {
    id: root

    property var reportData

    objectName: "report_preview_placeholder"
    title: "Report (placeholder)"
    header: NavigationBar { title: root.title }
    background: Rectangle { color: NamedColors.windowBackground }

    Label {
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: (root.reportData ? root.reportData.projectName + "\n" + root.reportData.issueSummary : "")
              + "\n\nPlaceholder: the report preview comes with the report subsystem."
        opacity: 0.6
    }
}
