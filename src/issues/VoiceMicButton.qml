import QtQuick
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Issues

// The press-and-hold microphone of the voice fields. Holding it dictates into
// the field through `dictation`; lifting the finger ends the dictation. A
// short tap also shows the "Press and hold to speak." hint.
Item {
    id: root

    required property VoiceDictation dictation
    // The field's text as it stands; a dictation appends to it.
    property string currentText
    // Gets the keyboard focus when a dictation starts.
    property Item focusTarget
    readonly property bool pressed: area.pressed

    implicitWidth: 25
    implicitHeight: 25
    Accessible.role: Accessible.Button
    Accessible.name: "Dictate"

    Rectangle {
        objectName: "voice_mic_circle"
        anchors.centerIn: parent
        width: 25
        height: 25
        radius: width / 2
        color: root.dictation.isRecording ? NamedColors.recording : NamedColors.accentColor

        SystemImage {
            anchors.centerIn: parent
            name: "mic.circle.fill"
            size: 17
            color: SystemColors.lightLabel
        }
    }

    function pressStep() {
        if (!root.dictation.press(root.currentText))
            return
        const target = root.focusTarget
        if (target && !target.activeFocus)
            Qt.callLater(() => target.forceActiveFocus())
    }

    MouseArea {
        id: area

        property point pressedPoint
        property bool moved: false

        objectName: "voice_mic_area"
        anchors.fill: parent
        anchors.margins: -8
        // A hold inside a scroll view stays with the microphone.
        preventStealing: true

        onPressed: (mouse) => {
            root.dictation.beginPress()
            pressedPoint = Qt.point(mouse.x, mouse.y)
            moved = false
            root.pressStep()
        }
        onPositionChanged: (mouse) => {
            if (Math.hypot(mouse.x - pressedPoint.x, mouse.y - pressedPoint.y) > Qt.styleHints.startDragDistance)
                moved = true
            root.pressStep()
        }
        onReleased: root.dictation.endPress(moved)
        onCanceled: root.dictation.release()
    }
}
