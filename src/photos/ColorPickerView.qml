import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui

// The colour picker: a popover of colour buttons in a column, 44 wide and
// (colours × 54 + 10) high; an invalid colour is "no colour", shown as a black
// button with a cross. Reports the tapped entry's index with the picker's
// identifier and leaves closing to its owner.
Popup {
    id: root

    property Item anchorItem
    property var colors: []
    property string identifier
    signal colorPicked(int index, string identifier)

    objectName: "color_picker:" + identifier
    parent: Overlay.overlay
    width: 44
    height: colors.length * 54 + 10
    padding: 0
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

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
            model: root.colors
            delegate: AbstractButton {
                id: swatch
                required property color modelData
                width: 44
                height: 44
                background: Rectangle {
                    color: swatch.modelData.valid ? swatch.modelData : NamedColors.noColorSwatch
                    opacity: swatch.down ? 0.6 : 1.0
                }
                contentItem: Label {
                    text: swatch.modelData.valid ? "" : "\u2715"
                    color: SystemColors.lightLabel
                    font.pixelSize: 18
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            // A swatch sees nothing outside itself: it is named and wired here, as it is made.
            onItemAdded: (index, item) => {
                const swatch = item as AbstractButton
                swatch.objectName = "color_picker:" + root.identifier + ":" + index
                swatch.clicked.connect(() => root.colorPicked(index, root.identifier))
            }
        }
    }
}
