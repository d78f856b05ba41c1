import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Projects

// The root of every screen: the navigation stack, and the toast overlay fed by "showToast".
Item {
    id: root

    readonly property alias stack: stack
    readonly property alias viewModel: viewModel

    RootContentViewModel {
        id: viewModel
    }

    StackView {
        id: stack
        objectName: "navigationStack"
        anchors.fill: parent
        initialItem: ProjectListView {}
    }

    AlertToastModifier {
        objectName: "rootToast"
        anchors.fill: parent
        toast: viewModel.toastMessage
        onFinished: viewModel.clearToast()
    }

    Component.onCompleted: {
        // The photos subsystem brings its thumbnail worker into being here, before the cleanup.
        viewModel.rootAppeared()
    }
}
