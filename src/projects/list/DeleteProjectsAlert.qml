import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Ui

// The project list's question before the selected projects are deleted.
Dialog {
    id: root

    objectName: "delete_projects_alert"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 300, 320)
    modal: true
    title: "Delete project(s)?"
    font.capitalization: Font.MixedCase

    contentItem: ColumnLayout {
        Label {
            Layout.fillWidth: true
            Layout.preferredWidth: 240
            text: "This project(s) will be deleted permanently and cannot be undone."
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "delete_alert_cancel"
            text: "Cancel"
            flat: true
            font.bold: true
            DialogButtonBox.buttonRole: Dialog.RejectRole
        }
        Button {
            objectName: "delete_alert_confirm"
            text: "Delete"
            flat: true
            Material.foreground: SystemColors.systemRed
            DialogButtonBox.buttonRole: Dialog.DestructiveRole
            onClicked: root.accept()
        }
    }

    // Cancel is the default, as on the platform's alerts: Enter keeps the projects.
    Shortcut {
        // Only while shown: a hidden alert's keys would keep a shown one's from firing.
        sequences: root.visible ? ["Return", "Enter"] : []
        onActivated: root.reject()
    }
}
