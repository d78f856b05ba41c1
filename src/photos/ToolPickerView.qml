import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui

// The tool picker: a popover of the tools' names in a column, 90 wide and
// (tools × 54 + 10) high, shown above the button it belongs to. Reports the
// tapped tool and leaves closing to its owner. From the keyboard, Up and Down
// move a mark (it starts on the tool in use) and Return or Enter picks the
// marked tool.
Popup {
    id: root

    property Item anchorItem
    property var tools: []
    // The tool in use, where the mark starts.
    property string currentTool
    // The row that Return picks.
    property int markedIndex: 0
    signal toolPicked(string name)

    objectName: "tool_picker"
    parent: Overlay.overlay
    width: 90
    height: tools.length * 54 + 10
    padding: 0
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAboutToShow: markedIndex = Math.max(0, tools.indexOf(currentTool))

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
        focus: true
        topPadding: 5
        bottomPadding: 5
        spacing: 10

        Keys.onUpPressed: root.markedIndex = Math.max(0, root.markedIndex - 1)
        Keys.onDownPressed: root.markedIndex = Math.min(root.tools.length - 1, root.markedIndex + 1)
        Keys.onReturnPressed: root.pickMarked()
        Keys.onEnterPressed: root.pickMarked()

        Repeater {
            model: root.tools
            delegate: AbstractButton {
                id: tool
                required property string modelData
                objectName: "tool_picker:" + modelData
                width: 90
                height: 44
                focusPolicy: Qt.NoFocus
                contentItem: Label {
                    text: tool.modelData
                    color: tool.down ? SystemColors.systemBluePressed : SystemColors.systemBlue
                    font.pixelSize: 15
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    objectName: "tool_picker_mark"
                    // Checked: the row the keyboard's mark is on.
                    visible: tool.checked
                    anchors.fill: parent
                    anchors.leftMargin: 3
                    anchors.rightMargin: 3
                    color: "transparent"
                    radius: 6
                    border.width: 2
                    border.color: NamedColors.accentColor
                }
            }
            // A tool's button sees nothing outside itself: it is wired here, as it is made.
            onItemAdded: (index, item) => {
                const name = root.tools[index]
                const button = item as AbstractButton
                button.clicked.connect(() => root.toolPicked(name))
                button.checked = Qt.binding(() => root.markedIndex === index)
            }
        }
    }

    function pickMarked() {
        if (markedIndex >= 0 && markedIndex < tools.length)
            toolPicked(tools[markedIndex])
    }
}
