import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// An alert with a title, a message, the platform's "Cancel" and one default
// button that confirms, which Enter presses.
Dialog {
    id: root

    property string message
    property string confirmText

    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(320, parent ? parent.width - 48 : 320)
    modal: true
    font.capitalization: Font.MixedCase

    contentItem: Label {
        objectName: root.objectName + "_message"
        text: root.message
        wrapMode: Text.Wrap
        opacity: 0.8
    }

    footer: DialogButtonBox {
        Button {
            objectName: root.objectName + "_cancel"
            text: "Cancel"
            flat: true
            DialogButtonBox.buttonRole: Dialog.RejectRole
        }
        Button {
            objectName: root.objectName + "_confirm"
            text: root.confirmText
            flat: true
            font.bold: true
            DialogButtonBox.buttonRole: Dialog.AcceptRole
        }
    }

    Shortcut {
        // Only while shown: a hidden alert's keys would keep a shown one's from firing.
        sequences: root.visible ? ["Return", "Enter"] : []
        onActivated: root.accept()
    }

    onAccepted: root.confirmed()
}
