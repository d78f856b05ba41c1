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

    StackView {
        id: stack
        objectName: "navigationStack"
        anchors.fill: parent
        initialItem: ProjectListView {
            speechRecognizer: root.speechRecognizer
        }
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
