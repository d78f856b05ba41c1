import QtQuick
import QtQuick.Controls
import Limnery
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Photos

// The annotation editor: the photograph, aspect-fitted, with the drawing canvas
// exactly over it and the toolbar under it. "Save" hands the drawing back
// through saveDrawing(data) (null for an empty drawing) and closes the screen;
// going back closes it without saving.
Page {
    id: root

    // The photograph's record.
    property var value
    signal saveDrawing(var data)

    objectName: "image_editor"
    title: "Annotate Image"
    font.capitalization: Font.MixedCase
    background: Rectangle { color: NamedColors.photoBackground }

    header: NavigationBar {
        title: root.title

        Button {
            objectName: "editor_save"
            text: "Save"
            flat: true
            enabled: viewModel.canSave
            onClicked: viewModel.requestSave()
        }
    }

    ImageEditorViewModel {
        id: viewModel
        imageModel: root.value
        canvas: canvas
        onSaveDrawing: (data) => root.saveDrawing(data)
        onCloseRequested: root.close()
    }

    function close() {
        const view = root.StackView.view
        if (view && view.currentItem === root)
            view.pop()
    }

    Component.onCompleted: viewModel.load()

    // Desktop keys; a text being edited takes its own keys first. Escape is the root view's:
    // it closes an open picker or question, else ends the typing of a text (below), else asks
    // before changes are thrown away, else leaves the editor as the back arrow does. Escape is
    // pressed by reflex, where the back arrow is aimed at: that one leaves without asking.
    function escapePressed() {
        if (viewModel.endTextEditing())
            return true
        if (!viewModel.hasUnsavedChanges())
            return false
        discardAlert.open()
        return true
    }

    DiscardChangesDialog {
        id: discardAlert
        onDiscardConfirmed: root.close()
    }

    Shortcut {
        sequences: ["Ctrl+Z"]
        enabled: root.StackView.status === StackView.Active && canvas.canUndo
        onActivated: canvas.undo()
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Z", "Ctrl+Y"]
        enabled: root.StackView.status === StackView.Active && canvas.canRedo
        onActivated: canvas.redo()
    }
    Shortcut {
        sequences: ["Delete", "Backspace"]
        enabled: root.StackView.status === StackView.Active && canvas.hasSelection
        onActivated: canvas.removeSelectedShape()
    }

    Item {
        id: imageArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: toolbar.top

        Image {
            id: photograph
            objectName: "editor_photograph"
            anchors.fill: parent
            // Decoded (off the UI thread) while the stored drawing is read.
            source: root.value && root.value.location ? root.value.location : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            autoTransform: true
            smooth: true
        }

        // Over exactly the part of the item where the photograph is shown.
        LimneryView {
            id: canvas
            objectName: "editor_canvas"
            x: (photograph.width - photograph.paintedWidth) / 2
            y: (photograph.height - photograph.paintedHeight) / 2
            width: photograph.paintedWidth
            height: photograph.paintedHeight
            visible: photograph.status === Image.Ready
            enabled: viewModel.loaded && !viewModel.readOnly
        }
    }

    Row {
        id: toolbar
        objectName: "editor_toolbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        height: 48
        // Equal spacing between the seven controls.
        spacing: Math.max(2, (width - toolButton.width - undoButton.width - redoButton.width - strokeButton.width
                              - fillButton.width - widthButton.width - clearButton.width) / 6)
        enabled: viewModel.loaded && !viewModel.readOnly

        EditorToolButton {
            id: toolButton
            objectName: "editor_tool"
            width: 90
            text: canvas.toolName.length > 0 ? canvas.toolName : "No Tool"
            bordered: false
            onClicked: toolPicker.open()
        }
        EditorToolButton {
            id: undoButton
            objectName: "editor_undo"
            text: "\u2190"
            bordered: false
            enabled: canvas.canUndo
            onClicked: canvas.undo()
        }
        EditorToolButton {
            id: redoButton
            objectName: "editor_redo"
            text: "\u2192"
            bordered: false
            enabled: canvas.canRedo
            onClicked: canvas.redo()
        }
        EditorToolButton {
            id: strokeButton
            objectName: "editor_stroke_color"
            width: 30
            height: 30
            swatch: canvas.strokeColor.valid ? canvas.strokeColor : "transparent"
            text: canvas.strokeColor.valid ? "" : "x"
            onClicked: strokePicker.open()
        }
        EditorToolButton {
            id: fillButton
            objectName: "editor_fill_color"
            width: 30
            height: 30
            swatch: canvas.fillColor.valid ? canvas.fillColor : "transparent"
            text: canvas.fillColor.valid ? "" : "x"
            onClicked: fillPicker.open()
        }
        EditorToolButton {
            id: widthButton
            objectName: "editor_stroke_width"
            width: 36
            text: Number(viewModel.strokeWidths[viewModel.strokeWidthIndex]).toFixed(0)
            onClicked: viewModel.cycleStrokeWidth()
        }
        EditorToolButton {
            id: clearButton
            objectName: "editor_clear"
            width: 52
            text: "Clear"
            onClicked: viewModel.clearDrawings()
        }
    }

    // The pickers are made on first use: the editor's first frame does not wait for them.
    // A loaded picker sees nothing outside itself: its inputs and its choice are wired here.
    Loader {
        id: toolPicker
        active: false
        function open() { active = true; (item as ToolPickerView).open() }
        function close() { (item as ToolPickerView).close() }
        sourceComponent: ToolPickerView {}
    }
    Binding { target: toolPicker.item; property: "anchorItem"; value: toolButton }
    Binding { target: toolPicker.item; property: "tools"; value: canvas.toolNames }
    Binding { target: toolPicker.item; property: "currentTool"; value: canvas.toolName }
    Connections {
        target: toolPicker.item as ToolPickerView
        function onToolPicked(name) {
            viewModel.toolPicked(name)
            toolPicker.close()
        }
    }

    Loader {
        id: strokePicker
        active: false
        function open() { active = true; (item as ColorPickerView).open() }
        function close() { (item as ColorPickerView).close() }
        sourceComponent: ColorPickerView { identifier: "strokeColorKey" }
    }
    Binding { target: strokePicker.item; property: "anchorItem"; value: strokeButton }
    Binding { target: strokePicker.item; property: "colors"; value: viewModel.annotationColors }
    Binding { target: strokePicker.item; property: "currentColor"; value: canvas.strokeColor }
    Connections {
        target: strokePicker.item as ColorPickerView
        function onColorPicked(index, identifier) {
            viewModel.colorPicked(index, identifier)
            strokePicker.close()
        }
    }

    Loader {
        id: fillPicker
        active: false
        function open() { active = true; (item as ColorPickerView).open() }
        function close() { (item as ColorPickerView).close() }
        sourceComponent: ColorPickerView { identifier: "fillColorKey" }
    }
    Binding { target: fillPicker.item; property: "anchorItem"; value: fillButton }
    Binding { target: fillPicker.item; property: "colors"; value: viewModel.annotationColors }
    Binding { target: fillPicker.item; property: "currentColor"; value: canvas.fillColor }
    Connections {
        target: fillPicker.item as ColorPickerView
        function onColorPicked(index, identifier) {
            viewModel.colorPicked(index, identifier)
            fillPicker.close()
        }
    }

    Label {
        objectName: "editor_notice"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 12
        width: parent.width - 32
        visible: text.length > 0
        text: viewModel.notice
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: SystemColors.lightLabel
        font.pixelSize: 14
        background: Rectangle { color: NamedColors.editorNotice; radius: 6 }
        padding: 8
    }

    // Dimmed while the drawing is handed back.
    Rectangle {
        anchors.fill: parent
        visible: viewModel.save === ImageEditorViewModel.Saving
        color: NamedColors.editorBusyDimming

        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
        }
    }

    BusyIndicator {
        objectName: "editor_spinner"
        anchors.centerIn: parent
        running: visible
        visible: !viewModel.loaded || photograph.status !== Image.Ready
    }
}
