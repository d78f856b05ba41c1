import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Projects
import Plumbrook.Issues

// The root of every screen: the navigation stack, and the toast overlay fed by "showToast".
Item {
    id: root

    // The dictation engine of every voice field; pass it to the screens.
    required property SpeechRecognizer speechRecognizer
    readonly property alias stack: stack
    readonly property alias viewModel: viewModel

    RootContentViewModel {
        id: viewModel
    }

    QuitViewModel {
        id: quitViewModel
        objectName: "quitViewModel"
        onQuitReady: root.Window.window.close()
    }

    // Whether the window may close now; when a change would be lost, the user is asked first.
    function mayQuit() {
        return quitViewModel.requestQuit()
    }

    StackView {
        id: stack
        objectName: "navigationStack"
        anchors.fill: parent
        initialItem: ProjectListView {
            speechRecognizer: root.speechRecognizer
        }
    }

    // Escape closes the open dialog or menu, else goes back as the back arrow does. A page may
    // take it first (return true from its escapePressed()).
    Shortcut {
        // Escape, the Cancel key here; qmllint cannot resolve StandardKey in Qt 6.4.
        sequence: "Esc"
        context: Qt.WindowShortcut
        onActivated: {
            if (Presentation.dismissTopPopup(root.Overlay.overlay))
                return
            const page = stack.currentItem
            if (page && typeof page.escapePressed === "function" && page.escapePressed())
                return
            if (stack.depth > 1 && !stack.busy)
                stack.pop()
        }
    }

    UnsavedChangesDialog {
        objectName: "unsavedChangesDialog"
        viewModel: quitViewModel
    }

    AlertToastModifier {
        objectName: "rootToast"
        anchors.fill: parent
        toast: viewModel.toastMessage
        onFinished: viewModel.clearToast()
    }

    Component.onCompleted: {
        viewModel.rootAppeared()
    }
}
