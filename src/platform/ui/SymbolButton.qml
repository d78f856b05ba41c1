import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Ui

// A button whose label is a system symbol followed by its text.
Button {
    id: root

    property string symbol
    readonly property color labelColor: root.highlighted ? SystemColors.lightLabel : root.Material.foreground

    font.capitalization: Font.MixedCase
    // The row keeps its natural size, centred. It has no id: an id inside a deferred contentItem
    // would make it immediate.
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        Row {
            anchors.centerIn: parent
            spacing: 6

            SystemImage {
                name: root.symbol
                size: 20
                color: root.labelColor
                opacity: root.enabled ? 1 : 0.5
                anchors.verticalCenter: parent.verticalCenter
                visible: root.symbol.length > 0
            }

            Label {
                text: root.text
                font: root.font
                color: root.labelColor
                opacity: root.enabled ? 1 : 0.5
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
