import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui

// The colour picker: a popover of colour buttons in a column, 44 wide and
// (colours × 54 + 10) high; an invalid colour is "no colour", shown as a black
// button with a cross. Reports the tapped entry's index with the picker's
// identifier and leaves closing to its owner. From the keyboard, Up and Down
// move a ring (it starts on the colour in use, else on the first) and Return
// or Enter picks the ringed colour.
Popup {
    id: root

    property Item anchorItem
    property var colors: []
    property string identifier
    // The colour in use (invalid: none), where the ring starts.
    property color currentColor
    // The swatch that Return picks.
    property int markedIndex: 0
    signal colorPicked(int index, string identifier)

    objectName: "color_picker:" + identifier
    parent: Overlay.overlay
    width: 44
    height: colors.length * 54 + 10
    padding: 0
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAboutToShow: {
        markedIndex = 0
        for (let i = 0; i < colors.length; ++i) {
            if (sameColor(colors[i], currentColor)) {
                markedIndex = i
                break
            }
        }
    }

    // The same colour as the swatch shows it (8 bits a channel); "no colour" only matches itself.
    function sameColor(a: color, b: color): bool {
        if (!a.valid || !b.valid)
            return a.valid === b.valid
        const level = v => Math.round(v * 255)
        return level(a.r) === level(b.r) && level(a.g) === level(b.g) && level(a.b) === level(b.b) && level(a.a) === level(b.a)
    }

    function pickMarked() {
        if (markedIndex >= 0 && markedIndex < colors.length)
            colorPicked(markedIndex, identifier)
    }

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
        Keys.onDownPressed: root.markedIndex = Math.min(root.colors.length - 1, root.markedIndex + 1)
        Keys.onReturnPressed: root.pickMarked()
        Keys.onEnterPressed: root.pickMarked()

        Repeater {
            model: root.colors
            delegate: AbstractButton {
                id: swatch
                required property color modelData
                width: 44
                height: 44
                focusPolicy: Qt.NoFocus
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
                // Checked: the swatch the keyboard's ring is on; white inside the accent, seen on any colour.
                Rectangle {
                    objectName: "color_picker_mark"
                    visible: swatch.checked
                    anchors.fill: parent
                    color: "transparent"
                    border.width: 3
                    border.color: NamedColors.accentColor

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 3
                        color: "transparent"
                        border.width: 2
                        border.color: SystemColors.lightLabel
                    }
                }
            }
            // A swatch sees nothing outside itself: it is named and wired here, as it is made.
            onItemAdded: (index, item) => {
                const swatch = item as AbstractButton
                swatch.objectName = "color_picker:" + root.identifier + ":" + index
                swatch.clicked.connect(() => root.colorPicked(index, root.identifier))
                swatch.checked = Qt.binding(() => root.markedIndex === index)
            }
        }
    }
}
