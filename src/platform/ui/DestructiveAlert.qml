import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Ui

// An alert that asks before something is lost: its title and message, a button that keeps what
// is there and a red one that goes on. Keeping is the default, as on the platform's alerts: Enter,
// Escape and a tap outside keep it. Button names are `<namePrefix>_<keepName>` and so on, for tests.
Dialog {
    id: root

    property string message
    property string keepText: "Cancel"
    property string confirmText: "Delete"
    property string namePrefix: "confirm_delete"
    property string keepName: "cancel"
    property string confirmName: "delete"

    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    // By the overlay, not the parent: until the parent is the overlay, the item the alert is
    // declared in may size itself by the alert, and its label would loop through them.
    width: Math.min(320, Overlay.overlay ? Overlay.overlay.width - 48 : 320)
    modal: true
    font.capitalization: Font.MixedCase

    Label {
        objectName: root.namePrefix + "_message"
        width: root.availableWidth
        text: root.message
        wrapMode: Text.Wrap
        opacity: 0.8
    }

    footer: DialogButtonBox {
        Button {
            objectName: root.namePrefix + "_" + root.keepName
            text: root.keepText
            flat: true
            font.bold: true
            DialogButtonBox.buttonRole: Dialog.RejectRole
        }
        Button {
            objectName: root.namePrefix + "_" + root.confirmName
            text: root.confirmText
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

    onAccepted: root.confirmed()
}
