import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui

// PLACEHOLDER for the backup subsystem's ExportImportView (made with no arguments).
Page {
    id: root

    objectName: "export_import_placeholder"
    title: "Export Import (placeholder)"
    header: NavigationBar { title: root.title }
    background: Rectangle { color: NamedColors.windowBackground }

    Label {
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Placeholder: export and import come with the backup subsystem."
        opacity: 0.6
    }
}
