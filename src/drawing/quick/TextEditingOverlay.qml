import QtQuick
import Limnery

// The editor over a text shape while it is edited: a text field placed,
// turned and scaled like the shape, so the typed text covers the place where
// the shape draws it, with the delete, resize-and-rotate and width controls.
Item {
    id: root

    required property LimneryTextEditor editor

    anchors.fill: parent
    visible: root.editor.active

    Item {
        id: box

        width: root.editor.boxSize.width
        height: root.editor.boxSize.height
        transform: Matrix4x4 { matrix: root.editor.matrix }

        TextEdit {
            id: field

            objectName: "limneryTextField"
            anchors.fill: parent
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            textFormat: TextEdit.PlainText
            renderType: Text.QtRendering
            font: root.editor.font
            tabStopDistance: root.editor.tabStopDistance
            color: root.editor.textColor
            selectByMouse: false
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase

            Component.onCompleted: text = root.editor.text
            onTextChanged: root.editor.userDidEdit(text, preeditText)
            onPreeditTextChanged: root.editor.userDidEdit(text, preeditText)
        }

        TextEditingControl {
            area: root.editor.deleteControl
            kind: LimneryControlIcon.Delete
        }
        TextEditingControl {
            area: root.editor.resizeAndRotateControl
            kind: LimneryControlIcon.ResizeAndRotate
        }
        TextEditingControl {
            area: root.editor.changeWidthControl
            kind: LimneryControlIcon.ChangeWidth
        }
    }

    Connections {
        target: root.editor

        function onTextChanged() {
            if (field.text !== root.editor.text)
                field.text = root.editor.text
        }
        function onKeyboardChanged() {
            if (root.editor.hasKeyboard) {
                field.cursorPosition = field.length
                field.forceActiveFocus()
            } else {
                field.focus = false
            }
        }
        function onActiveChanged() {
            field.text = root.editor.text
        }
        function onCursorPlacementRequested(point) {
            field.cursorPosition = field.positionAt(point.x, point.y)
            field.forceActiveFocus()
        }
    }
}
