import QtQuick
import QtQuick.Controls
import Plumbrook.Ui

// The tool picker: a popover of the tools' names in a column, 90 wide and
// (tools × 54 + 10) high, shown above the button it belongs to. Reports the
// tapped tool and leaves closing to its owner.
Popup {
    id: root

    property Item anchorItem
    property var tools: []
    signal toolPicked(string name)

    objectName: "tool_picker"
    parent: Overlay.overlay
    width: 90
    height: tools.length * 54 + 10
    padding: 0
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Above the button when there is room, else as high as the window lets it.
    x: {
        if (!anchorItem || !parent)
            return 0
        const p = anchorItem.mapToItem(parent, 0, 0)
        return Math.max(4, Math.min(parent.width - width - 4, p.x + (anchorItem.width - width) / 2))
    }
    y: {
        if (!anchorItem || !parent)
            return 0
        const p = anchorItem.mapToItem(parent, 0, 0)
        return Math.max(4, p.y - height - 6)
    }

    background: Rectangle {
        color: SystemColors.barBackground
        radius: 10
        border.color: SystemColors.separator
    }

    Column {
        topPadding: 5
        bottomPadding: 5
        spacing: 10

        Repeater {
            model: root.tools
            delegate: AbstractButton {
                id: tool
                required property string modelData
                objectName: "tool_picker:" + modelData
                width: 90
                height: 44
                contentItem: Label {
                    text: tool.modelData
                    color: tool.down ? SystemColors.systemBluePressed : SystemColors.systemBlue
                    font.pixelSize: 15
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            // A tool's button sees nothing outside itself: it is wired here, as it is made.
            onItemAdded: (index, item) => {
                const name = root.tools[index]
                const button = item as AbstractButton
                button.clicked.connect(() => root.toolPicked(name))
            }
        }
    }
}
