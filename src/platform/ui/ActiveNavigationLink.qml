import QtQuick
import Plumbrook.Ui

// Boolean form of CustomNavigationLink: pushes `destination` while `isActive`
// is true. Going back sets it false; setting it false pops the page; both emit
// dismiss() once.
Item {
    id: root

    property alias isActive: linkState.active
    property alias destination: host.destination
    property alias pageProperties: host.pageProperties
    property alias stackView: host.stackView
    readonly property alias page: linkState.page

    signal dismiss()

    visible: false
    width: 0
    height: 0

    NavigationLinkState {
        id: linkState
        onDismiss: root.dismiss()
    }

    NavigationLinkHost {
        id: host
        linkState: linkState
        anchor: root
        passValue: false
    }
}
