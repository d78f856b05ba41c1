import QtQuick

// Scrolls `flickable` so that the control the keyboard moves to inside it stands in view with
// its focus ring: Tab alone does not scroll a Flickable.
QtObject {
    id: root

    required property Flickable flickable
    // Room kept around the control for its ring.
    property real margin: 8
    readonly property Item focused: flickable.Window.activeFocusItem

    onFocusedChanged: {
        let inside = root.focused
        while (inside && inside !== root.flickable.contentItem)
            inside = inside.parent
        if (!inside)
            return
        const area = root.focused.mapToItem(root.flickable.contentItem, 0, 0, root.focused.width, root.focused.height)
        const view = root.flickable
        const lowest = Math.max(0, view.contentHeight - view.height)
        if (area.y - root.margin < view.contentY)
            view.contentY = Math.max(0, area.y - root.margin)
        else if (area.y + area.height + root.margin > view.contentY + view.height)
            view.contentY = Math.min(lowest, area.y + area.height + root.margin - view.height)
    }
}
