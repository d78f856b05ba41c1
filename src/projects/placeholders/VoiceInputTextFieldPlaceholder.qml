import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// PLACEHOLDER for the issues subsystem's VoiceInputTextField (no dictation):
// the title above a single-line input, the hint as its prompt.
ColumnLayout {
    id: root

    property string title
    property string hint
    property alias text: input.text
    property alias input: input

    spacing: 6

    Label {
        text: root.title
        font.pixelSize: 15
        opacity: 0.6
    }

    TextField {
        id: input
        Layout.fillWidth: true
        placeholderText: root.hint
        font.pixelSize: 17
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        Accessible.name: root.title
    }
}
