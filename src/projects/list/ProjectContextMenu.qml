import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Ui

// A project row's context menu: what the user chose, told by signals.
Menu {
    id: root

    signal deleteChosen()
    signal editChosen()
    signal selectChosen()

    objectName: "project_context_menu"

    MenuItem {
        objectName: "context_delete"
        text: "Delete"
        Material.foreground: SystemColors.systemRed
        onTriggered: root.deleteChosen()
    }
    MenuItem {
        objectName: "context_edit"
        text: "Edit"
        onTriggered: root.editChosen()
    }
    MenuItem {
        objectName: "context_select"
        text: "Select"
        onTriggered: root.selectChosen()
    }
}
