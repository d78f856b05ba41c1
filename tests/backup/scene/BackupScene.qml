import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Backup

// A settings page that pushes the export/import page, as the settings screen
// will; with `openAtOnce` the page is pushed at start.
ApplicationWindow {
    id: window

    property bool openAtOnce: true

    visible: true
    title: "Export/Import"
    color: NamedColors.windowBackground
    font.capitalization: Font.MixedCase
    Material.theme: Material.Light
    Material.accent: NamedColors.accentColor

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Page {
            header: NavigationBar { title: "Settings" }
            background: Rectangle { color: NamedColors.windowBackground }

            Button {
                anchors.centerIn: parent
                text: "Export/Import"
                onClicked: stack.push(exportImport)
            }
        }
        Component.onCompleted: if (window.openAtOnce) stack.push(exportImport, StackView.Immediate)
    }

    Component {
        id: exportImport
        ExportImportView {}
    }
}
