import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Ui

// Tells the user what the desktop could not do for them, and where to find
// what they asked for: an address or a path, shown so it can be selected and
// copied. One "OK" button closes it. show(title, message, location) opens it.
Dialog {
    id: root

    property string message
    property string location

    function show(title, message, location) {
        root.title = title
        root.message = message
        root.location = location
        root.open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 48 : 420)
    modal: true
    font.capitalization: Font.MixedCase

    ColumnLayout {
        width: root.availableWidth
        spacing: 12

        Label {
            objectName: "notice_message"
            Layout.fillWidth: true
            text: root.message
            wrapMode: Text.Wrap
            opacity: 0.8
        }
        TextEdit {
            objectName: "notice_location"
            Layout.fillWidth: true
            text: root.location
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: SystemColors.label
            selectionColor: SystemColors.systemBlue
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "notice_ok"
            text: "OK"
            flat: true
            DialogButtonBox.buttonRole: Dialog.AcceptRole
        }
    }
}
