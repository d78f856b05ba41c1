import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation

// The title row of a voice field, with "Voice mode active" while it records.
Row {
    id: root

    property string title
    property bool isRecording: false

    spacing: 8

    Label {
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        textFormat: Text.PlainText
        font.pixelSize: 14
        opacity: 0.6
    }

    Label {
        objectName: "voice_mode_active"
        anchors.verticalCenter: parent.verticalCenter
        visible: root.isRecording
        text: "Voice mode active"
        font.pixelSize: 12
        color: NamedColors.voiceFieldAccent
    }
}
