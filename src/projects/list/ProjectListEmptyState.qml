import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Projects

// What the project list shows without projects: an invitation to create the first one, and the
// feedback text.
ColumnLayout {
    id: root

    // The user asks to create a project.
    signal createProject()

    objectName: "project_list_empty_state"
    spacing: 16

    Item { Layout.fillHeight: true }

    SystemImage {
        Layout.alignment: Qt.AlignHCenter
        name: "pencil.and.outline"
        size: 150
        color: NamedColors.accentColor
    }

    Label {
        Layout.fillWidth: true
        Layout.margins: 16
        text: "No Projects found.\nLet's start by creating a project and then adding issues inside project."
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: 17
        opacity: 0.6
    }

    Button {
        objectName: "empty_create_project_button"
        Layout.alignment: Qt.AlignHCenter
        text: "Create Project"
        highlighted: true
        Material.accent: NamedColors.accentColor
        onClicked: root.createProject()
    }

    Item { Layout.fillHeight: true }

    FeedbackText {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.bottomMargin: 100
    }
}
