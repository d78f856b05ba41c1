import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui

// One control of the annotation editor's toolbar: a title in white, or a
// colour swatch, with a thin white border; half transparent when disabled.
// Tab reaches it (a click leaves the focus where it was, in the text being
// typed); Return, Enter or Space presses it, and it shows the focus ring, as
// every button of the app does.
AbstractButton {
    id: root

    property color swatch: "transparent"
    property bool bordered: true

    implicitWidth: Math.max(36, implicitContentWidth + 12)
    implicitHeight: 36
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    focusPolicy: Qt.TabFocus
    opacity: enabled ? 1.0 : 0.5

    background: Rectangle {
        color: root.swatch
        border.color: SystemColors.lightLabel
        border.width: root.bordered ? 0.5 : 0
        opacity: root.down ? 0.6 : 1.0
    }
    contentItem: Label {
        text: root.text
        color: root.down ? NamedColors.editorToolPressed : SystemColors.lightLabel
        font.pixelSize: 16
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
