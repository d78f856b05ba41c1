import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui

// Shown when quitting would lose changes that could neither be stored nor kept on disk: it
// names them and offers to wait for the store; the app then quits once they are saved.
// Closing it otherwise (Escape, a tap outside) goes back to work.
Dialog {
    id: root

    required property QuitViewModel viewModel

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 48 : 360)
    modal: true
    visible: root.viewModel.asking
    title: "Changes not saved"
    font.capitalization: Font.MixedCase

    onClosed: {
        if (root.viewModel.asking)
            root.viewModel.cancel()
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: "These changes could not be saved, or kept for the next start:"
            wrapMode: Text.Wrap
            opacity: 0.8
        }
        ColumnLayout {
            objectName: "unsaved_changes_list"
            Layout.fillWidth: true
            spacing: 4

            Repeater {
                model: root.viewModel.unsavedChanges

                Label {
                    required property string modelData

                    objectName: "unsaved_change"
                    Layout.fillWidth: true
                    text: "• " + modelData
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.weight: Font.DemiBold
                }
            }
        }
        Label {
            objectName: "unsaved_changes_hint"
            Layout.fillWidth: true
            text: root.viewModel.waiting ? "Waiting for them to be saved. Plumbrook quits once they are."
                                         : "Wait for them to be saved, or quit without them."
            wrapMode: Text.Wrap
            opacity: 0.8
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "unsaved_changes_quit"
            text: "Quit Without Saving"
            flat: true
            Material.foreground: SystemColors.systemRed
            onClicked: root.viewModel.quitAnyway()
        }
        Button {
            objectName: "unsaved_changes_wait"
            text: root.viewModel.waiting ? "Stop Waiting" : "Wait"
            flat: true
            font.bold: true
            onClicked: {
                if (root.viewModel.waiting)
                    root.viewModel.cancel()
                else
                    root.viewModel.wait()
            }
        }
    }
}
