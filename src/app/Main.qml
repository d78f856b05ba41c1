import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Foundation
import Plumbrook.Issues

ApplicationWindow {
    id: root

    // Whether the screens wait for loadContent(), called once the first frame (the launch view)
    // is out, rather than being made with the window: the window then shows without them.
    property bool contentAfterFirstFrame: false
    readonly property bool contentLoaded: content.status === Loader.Ready

    function loadContent() {
        if (content.status === Loader.Null)
            content.setSource(Qt.resolvedUrl("RootContentView.qml"), { speechRecognizer: speechRecognizer })
    }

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

    // Quits as closing the window does. Written out: qmllint cannot resolve StandardKey in Qt 6.4.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: root.close()
    }

    // Closing the window quits: the root view first makes sure no change is lost.
    onClosing: close => {
        if (root.contentLoaded && !content.item.mayQuit())
            close.accepted = false
    }

    LaunchView {
        objectName: "launchView"
        anchors.fill: parent
        visible: !root.contentLoaded
    }

    Loader {
        id: content
        objectName: "rootContent"
        anchors.fill: parent

        Component.onCompleted: {
            if (!root.contentAfterFirstFrame)
                root.loadContent()
        }
    }
}
