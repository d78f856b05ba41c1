import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// PLACEHOLDER for the issues subsystem's VoiceInputTextEditor (no dictation):
// the title above a multi-line input at least 80 high, the hint as its prompt.
ColumnLayout {
    id: root

    property string title
    property string hint
    property alias text: input.text
    property alias input: input

    spacing: 4

    Label {
        text: root.title
        font.pixelSize: 15
        opacity: 0.6
    }

    TextArea {
        id: input
        Layout.fillWidth: true
        Layout.minimumHeight: 80
        placeholderText: root.hint
        wrapMode: TextEdit.Wrap
        font.pixelSize: 17
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        Accessible.name: root.title
    }
}
