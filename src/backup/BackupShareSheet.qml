import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt.labs.platform as Platform
import Plumbrook.Ui
import Plumbrook.Backup

// The desktop's share sheet for the backup archive: shown while the view
// model holds an archive URL; save a copy, open it, or show it in its folder.
// Closing it clears the URL.
Dialog {
    id: root

    required property ExportImportViewModel viewModel
    readonly property url archive: viewModel.backupFileUrl
    readonly property bool hasArchive: String(archive).length > 0

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 48 : 360)
    modal: true
    title: "Share"
    font.capitalization: Font.MixedCase

    onHasArchiveChanged: if (hasArchive) open()
    onClosed: if (hasArchive) viewModel.clearBackupFileUrl()

    ColumnLayout {
        width: root.availableWidth
        spacing: 4

        RowLayout {
            spacing: 12
            SystemImage {
                name: "square.and.arrow.up"
                size: 32
                color: SystemColors.secondaryLabel
            }
            Label {
                Layout.fillWidth: true
                text: root.hasArchive ? String(root.archive).split("/").pop() : ""
                elide: Text.ElideMiddle
                font.weight: Font.DemiBold
            }
        }

        Button {
            objectName: "shareSaveCopy"
            Layout.fillWidth: true
            flat: true
            text: "Save a Copy…"
            onClicked: {
                const suggested = String(root.viewModel.suggestedCopyUrl)
                saveDialog.folder = suggested.substring(0, suggested.lastIndexOf("/"))
                saveDialog.open()
                // Chosen once the dialog is up: the desktop's dialog takes no file chosen before.
                saveDialog.currentFile = root.viewModel.suggestedCopyUrl
            }
        }
        Button {
            objectName: "shareOpen"
            Layout.fillWidth: true
            flat: true
            text: "Open"
            onClicked: root.viewModel.openBackup()
        }
        Button {
            objectName: "shareShowInFolder"
            Layout.fillWidth: true
            flat: true
            text: "Show in Folder"
            onClicked: root.viewModel.showBackupInFolder()
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "shareDone"
            text: "Done"
            flat: true
            DialogButtonBox.buttonRole: Dialog.RejectRole
        }
    }

    NoticeDialog {
        id: notice
        objectName: "backup_notice"
    }

    Connections {
        target: root.viewModel
        function onDesktopCannotOpen(title, message, location) { notice.show(title, message, location) }
    }

    Platform.FileDialog {
        id: saveDialog
        title: "Save a copy of the backup"
        fileMode: Platform.FileDialog.SaveFile
        nameFilters: ["Zip archives (*.zip)"]
        onAccepted: root.viewModel.saveBackupCopy(saveDialog.file)
    }
}
