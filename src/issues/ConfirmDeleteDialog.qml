import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Ui

// An alert that asks before something is deleted: its title and message, a
// "Cancel" button and a red "Delete" button. Cancel is the default, as on the
// platform's alerts: Enter keeps what was there.
Dialog {
    id: root

    property string message

    signal deleteConfirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(320, parent ? parent.width - 48 : 320)
    modal: true
    font.capitalization: Font.MixedCase

    Label {
        objectName: "confirm_delete_message"
        width: root.availableWidth
        text: root.message
        wrapMode: Text.Wrap
        opacity: 0.8
    }

    footer: DialogButtonBox {
        Button {
            objectName: "confirm_delete_cancel"
            text: "Cancel"
            flat: true
            font.bold: true
            DialogButtonBox.buttonRole: Dialog.RejectRole
        }
        Button {
            objectName: "confirm_delete_delete"
            text: "Delete"
            flat: true
            Material.foreground: SystemColors.systemRed
            DialogButtonBox.buttonRole: Dialog.AcceptRole
        }
    }

    Shortcut {
        // Only while shown: a hidden alert's keys would keep a shown one's from firing.
        sequences: root.visible ? ["Return", "Enter"] : []
        onActivated: root.reject()
    }

    onAccepted: root.deleteConfirmed()
}
