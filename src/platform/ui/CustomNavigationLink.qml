import QtQuick
import Plumbrook.Ui

// Pushes the page built by `destination` while `value` holds a value. The
// destination's root gets the value as its `value` property. Going back clears
// `value`; clearing `value` pops the page; both emit dismiss() once.
Item {
    id: root

    property alias value: linkState.value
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
    }
}
