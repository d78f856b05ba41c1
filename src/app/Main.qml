import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Foundation
import Plumbrook.Issues

ApplicationWindow {
    id: root
    width: 390
    height: 844
    minimumWidth: 320
    minimumHeight: 480
    visible: true
    title: "Plumbrook"
    color: NamedColors.windowBackground

    // Texts show exactly as they stand: Material would capitalise button labels.
    font.capitalization: Font.MixedCase
    Material.theme: Material.Light
    Material.accent: NamedColors.accentColor

    // Dictation is offered everywhere in the app's window, popups included, through the one
    // recognizer that every voice field shares; screens pass it down as `speechRecognizer`.
    SpeechToTextEnabledKey.value: true

    SpeechRecognizer {
        id: speechRecognizer
    }

    RootContentView {
        anchors.fill: parent
        speechRecognizer: speechRecognizer
    }
}
