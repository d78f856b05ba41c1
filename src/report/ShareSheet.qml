import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Qt.labs.platform as Platform

// Sharing one file as the desktop offers it: save a copy where the user picks,
// open it with the default application, or show it in its folder. `shown` is
// signalled each time the sheet opens.
Menu {
    id: root

    required property url url
    property string fileName
    // Where "Save a Copy…" first offers to put it: its own name in the user's Documents.
    property url suggestedCopyUrl
    signal shown()
    signal saveCopyRequested(url target)
    signal openRequested()
    signal showInFolderRequested()

    objectName: "share_sheet"
    font.capitalization: Font.MixedCase
    onOpened: root.shown()

    MenuItem {
        objectName: "share_save_copy"
        text: "Save a Copy…"
        onTriggered: {
            const suggested = String(root.suggestedCopyUrl)
            const dialog = saveDialog.createObject(root, { parentWindow: root.Window.window })
            dialog.folder = suggested.substring(0, suggested.lastIndexOf("/"))
            dialog.accepted.connect(() => root.saveCopyRequested(dialog.file))
            dialog.open()
            // Chosen once the dialog is up: the desktop's dialog takes no file chosen before.
            dialog.currentFile = root.suggestedCopyUrl
        }
    }
    MenuItem {
        objectName: "share_open"
        text: "Open"
        onTriggered: root.openRequested()
    }
    MenuItem {
        objectName: "share_show_in_folder"
        text: "Show in Folder"
        onTriggered: root.showInFolderRequested()
    }

    Component {
        id: saveDialog

        Platform.FileDialog {
            id: dialog
            objectName: "share_save_dialog"
            title: "Save Report"
            fileMode: Platform.FileDialog.SaveFile
            nameFilters: ["PDF documents (*.pdf)"]
            defaultSuffix: "pdf"
            onAccepted: dialog.destroy()
            onRejected: dialog.destroy()
        }
    }
}
