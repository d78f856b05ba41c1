import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Issues

// A one-line text input with a title and press-and-hold dictation. Bind `text`
// and write the edits back, typed or dictated:
//   VoiceInputTextField {
//       title: "Title"; hint: "Title"
//       speechRecognizer: root.speechRecognizer
//       text: viewModel.title
//       onTextEdited: (text) => viewModel.title = text
//   }
// The microphone shows only where SpeechToTextEnabledKey.value is true.
Column {
    id: root

    required property SpeechRecognizer speechRecognizer
    property string text
    property string title
    property string hint
    readonly property bool speechToTextEnabled: SpeechToTextEnabledKey.value
    readonly property alias isRecording: dictation.isRecording
    readonly property alias focused: input.activeFocus
    readonly property alias input: input

    // The user typed or dictated `text`.
    signal textEdited(string text)

    function focusNextField() {
        let next = input.nextItemInFocusChain(true)
        for (let step = 0; next && next !== input && step < 100; ++step) {
            if ("cursorPosition" in next && next.visible && next.enabled) {
                next.forceActiveFocus(Qt.TabFocusReason)
                return
            }
            next = next.nextItemInFocusChain(true)
        }
    }

    function commit(newText) {
        root.textEdited(newText)
        // Nobody took the edit back through the binding: keep it here.
        if (root.text !== newText)
            root.text = newText
    }

    spacing: 6

    VoiceDictation {
        id: dictation
        speechRecognizer: root.speechRecognizer
        onTextDictated: (text) => root.commit(text)
    }

    VoiceFieldTitle {
        width: root.width
        title: root.title
        isRecording: dictation.isRecording
    }

    Rectangle {
        id: box
        width: root.width
        height: input.implicitHeight
        radius: 4
        color: NamedColors.fieldBackground

        TextField {
            id: input
            objectName: "voice_input"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            topPadding: 12
            bottomPadding: 12
            leftPadding: 12
            rightPadding: 12 + (root.speechToTextEnabled ? 28 : 0)
            topInset: 0
            bottomInset: 0
            background: null
            font.pixelSize: 16
            text: root.text
            placeholderText: root.hint
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            selectByMouse: true
            onTextEdited: root.commit(text)
            // Enter moves on to the form's next text input, as on a desktop form.
            onAccepted: root.focusNextField()
        }

        VoiceFieldUnderline {
            visible: root.enabled
        }

        VoiceMicButton {
            objectName: "voice_mic"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            visible: root.speechToTextEnabled
            enabled: root.speechToTextEnabled
            dictation: dictation
            currentText: root.text
            focusTarget: input
        }
    }
}
