import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Ui

// Asked when Escape would leave the annotation editor with changes not saved: "Keep Editing"
// is the default (Enter, Escape, a tap outside), "Discard" leaves without saving.
Dialog {
    id: root

    signal discardConfirmed()

    objectName: "editor_discard_alert"
    parent: Overlay.overlay
    anchors.centerIn: parent
    // By the overlay, not the parent: until the parent is the overlay, the item the dialog is
    // declared in may size itself by the dialog, and its label would loop through them.
    width: Math.min(320, Overlay.overlay ? Overlay.overlay.width - 48 : 320)
    modal: true
    title: "Discard Changes?"
    font.capitalization: Font.MixedCase

    Label {
        objectName: "editor_discard_message"
        width: root.availableWidth
        text: "The changes to this drawing are not saved."
        wrapMode: Text.Wrap
        opacity: 0.8
    }

    footer: DialogButtonBox {
        Button {
            objectName: "editor_discard_keep"
            text: "Keep Editing"
            flat: true
            font.bold: true
            DialogButtonBox.buttonRole: Dialog.RejectRole
        }
        Button {
            objectName: "editor_discard_discard"
            text: "Discard"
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

    onAccepted: root.discardConfirmed()
}
