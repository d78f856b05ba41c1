import QtQuick
import QtQuick.Controls
import Plumbrook.Ui

// One card of the export/import page: a symbol, a title and a description on a
// tinted rounded background; the whole card answers taps.
AbstractButton {
    id: root

    property string symbol
    property color symbolColor: foreground
    property string heading
    property string description
    // The background's tint, drawn at opacity 0.3.
    property color tint
    // The symbol's and the title's colour.
    property color foreground: SystemColors.label

    implicitHeight: 160
    padding: 12
    hoverEnabled: true
    Accessible.name: heading

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 8

            SystemImage {
                anchors.horizontalCenter: parent.horizontalCenter
                name: root.symbol
                size: 36
                color: root.symbolColor
            }

            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.heading
                color: root.foreground
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }

            Label {
                objectName: "cardDescription"
                width: parent.width
                leftPadding: 16
                rightPadding: 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.description
                color: SystemColors.secondaryLabel
                font.pixelSize: 11
            }
        }
    }

    background: Rectangle {
        radius: 16
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.pressed ? 0.45 : 0.3)
    }
}
