import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A labelled value of the project header: the title small and faint above the value.
ColumnLayout {
    id: root

    property string title
    property string value

    objectName: "info_row"
    spacing: 0

    Label {
        text: root.title
        textFormat: Text.PlainText
        font.pixelSize: 13
        opacity: 0.5
    }

    Label {
        Layout.fillWidth: true
        text: root.value
        textFormat: Text.PlainText
        font.pixelSize: 17
        opacity: 0.8
        wrapMode: Text.Wrap
    }
}
