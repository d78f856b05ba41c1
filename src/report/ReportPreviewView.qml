import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Report

// The report of one project: its pictures are prepared and the report is
// printed and saved while a spinner tells how far it got; then the pages show
// and the share button offers the PDF. `reportData` is the record the project
// screen built (every Item already has a `data` property).
Page {
    id: root

    required property reportDataModel reportData
    readonly property alias viewModel: vm

    objectName: "report_preview"
    title: "Report"
    font.capitalization: Font.MixedCase

    ReportPreviewViewModel {
        id: vm
    }

    Component.onCompleted: vm.start(root.reportData)

    background: Rectangle {
        color: NamedColors.windowBackground
    }

    header: NavigationBar {
        title: "Report"

        ToolButton {
            id: shareButton
            objectName: "share_button"
            Accessible.name: "Share"
            enabled: String(vm.shareLinkUrl) !== ""
            opacity: enabled ? 1 : 0.35
            contentItem: SystemImage {
                name: "square.and.arrow.up"
                color: NamedColors.accentColor
            }
            onClicked: {
                if (String(vm.shareLinkUrl) !== "")
                    shareSheet.popup(shareButton, 0, shareButton.height)
            }
        }
    }

    Loader {
        objectName: "pdf_loader"
        anchors.fill: parent
        active: vm.stage === ReportPreviewViewModel.Ready
        // The pages are made once the report is saved, for the file it was saved to.
        onActiveChanged: {
            if (active)
                setSource("PDFKitView.qml", { source: vm.previewUrl })
        }
    }

    ColumnLayout {
        objectName: "report_progress"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 16
        visible: vm.stage !== ReportPreviewViewModel.Ready

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: vm.stage !== ReportPreviewViewModel.Failed
            visible: running
        }
        Label {
            objectName: "report_progress_label"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: vm.stage === ReportPreviewViewModel.Failed ? vm.failureText : vm.progressText
        }
    }

    ShareSheet {
        id: shareSheet
        url: vm.shareLinkUrl
        fileName: vm.fileName
        suggestedCopyUrl: vm.suggestedCopyUrl
        onShown: vm.markShared()
        onSaveCopyRequested: (target) => vm.saveCopy(target)
        onOpenRequested: vm.openReport()
        onShowInFolderRequested: vm.showInFolder()
    }

    NoticeDialog {
        id: notice
        objectName: "report_notice"
    }

    Connections {
        target: vm
        function onDesktopCannotOpen(title, message, location) { notice.show(title, message, location) }
    }

    AlertToastModifier {
        anchors.fill: parent
        toast: vm.toastMessage
        onFinished: vm.clearToast()
    }
}
