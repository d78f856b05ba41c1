import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Issues

// A multi-line text input, at least 80 high, with a title and press-and-hold
// dictation. Bound like VoiceInputTextField: `text` in, textEdited(text) out.
Item {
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

    function commit(newText) {
        root.textEdited(newText)
        if (root.text !== newText)
            root.text = newText
    }

    function moveFocus(event, forward) {
        const next = input.nextItemInFocusChain(forward)
        if (next && next !== input)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        event.accepted = true
    }

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    VoiceDictation {
        id: dictation
        speechRecognizer: root.speechRecognizer
        onTextDictated: (text) => root.commit(text)
    }

    Column {
        id: column
        width: root.width
        spacing: 4

        VoiceFieldTitle {
            width: column.width
            title: root.title
            isRecording: dictation.isRecording
        }

        Rectangle {
            width: column.width
            height: Math.max(80, input.implicitHeight)
            radius: 4
            color: NamedColors.fieldBackground

            TextArea {
                id: input
                objectName: "voice_input"
                anchors.fill: parent
                topPadding: 10
                bottomPadding: 10
                leftPadding: 10
                // Keeps the last line clear of the microphone.
                rightPadding: 10 + (root.speechToTextEnabled ? 28 : 0)
                topInset: 0
                bottomInset: 0
                background: null
                font.pixelSize: 16
                wrapMode: TextEdit.Wrap
                text: root.text
                placeholderText: root.hint
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                selectByMouse: true
                // On a desktop Tab moves on to the next control, as in every other field; a tab
                // character has no place in a description or a comment.
                Keys.onTabPressed: (event) => root.moveFocus(event, true)
                Keys.onBacktabPressed: (event) => root.moveFocus(event, false)
                // TextArea has no textEdited(): a change that is not the bound text is the user's.
                onTextChanged: {
                    if (text !== root.text)
                        root.commit(text)
                }
            }

            VoiceFieldUnderline {
                visible: root.enabled
            }
        }
    }

    VoiceMicButton {
        objectName: "voice_mic"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 4
        visible: root.speechToTextEnabled
        enabled: root.speechToTextEnabled
        dictation: dictation
        currentText: root.text
        focusTarget: input
    }
}
