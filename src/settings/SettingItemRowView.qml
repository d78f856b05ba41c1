import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui

// A tappable settings row: the setting's name at the leading side, its value
// at the trailing side, then the trailing icon; an optional leading icon in the
// accent colour. The value is shown as given: an empty text shows nothing.
AbstractButton {
    id: root

    property string title
    // The current value (the row's `data`).
    property string value
    // Qt.AlignTop for values that may run over several lines.
    property int alignment: Qt.AlignVCenter
    property string prefixIcon: ""
    property string suffixIcon: "chevron.right"

    leftPadding: 12
    rightPadding: 12
    topPadding: 4
    bottomPadding: 4
    hoverEnabled: true
    Accessible.name: title

    background: Rectangle {
        color: root.pressed ? NamedColors.pressedRow : "transparent"
    }

    contentItem: RowLayout {
        spacing: 12

        SystemImage {
            objectName: "setting_row_prefix"
            visible: root.prefixIcon.length > 0
            name: root.prefixIcon
            size: 22
            color: NamedColors.accentColor
            Layout.alignment: root.alignment
        }

        Label {
            objectName: "setting_row_title"
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.bold: true
            color: SystemColors.label
            Layout.alignment: root.alignment
        }

        Item {
            visible: root.value.length === 0
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }

        Label {
            objectName: "setting_row_value"
            text: root.value
            textFormat: Text.PlainText
            font.pixelSize: 17
            color: SystemColors.secondaryLabel
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignRight
            leftPadding: 8
            visible: root.value.length > 0
            Layout.fillWidth: true
            Layout.alignment: root.alignment
        }

        SystemImage {
            objectName: "setting_row_suffix"
            name: root.suffixIcon
            size: 20
            color: SystemColors.secondaryLabel
            Layout.topMargin: root.alignment === Qt.AlignTop ? 3 : 0
            Layout.alignment: root.alignment
        }
    }
}
