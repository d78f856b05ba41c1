import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Limnery

// Test scene (not shipped): the drawing canvas over a photograph with a tool
// bar of every tool, colours, widths, undo, redo and delete. It answers the
// canvas as the annotation editor will: a tap on a selected text edits it,
// a tap on another selected shape deselects it, and a tap away from edited
// text goes back to the selection tool.
ApplicationWindow {
    id: root

    required property url photo

    property var palette: ["red", "black", "white", "orange", "yellow", "green", "blue", "purple", "brown", "gray"]
    property var widths: [3, 5, 7, 10, 12]

    visible: true
    title: "Limnery"
    color: "#202020"
    font.capitalization: Font.MixedCase

    header: ToolBar {
        objectName: "toolbar"

        ColumnLayout {
            anchors.fill: parent
            spacing: 2

            Flow {
                Layout.fillWidth: true
                spacing: 4

                Repeater {
                    model: canvas.toolNames
                    delegate: Button {
                        required property string modelData
                        objectName: "tool:" + modelData
                        text: modelData
                        focusPolicy: Qt.NoFocus
                        font.bold: canvas.toolName === modelData
                        font.underline: canvas.toolName === modelData
                        onClicked: canvas.selectTool(modelData)
                    }
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 4

                Label { text: "Stroke"; color: "white"; height: 32; verticalAlignment: Text.AlignVCenter }
                Repeater {
                    model: root.palette
                    delegate: ColourSwatch {
                        required property string modelData
                        objectName: "stroke:" + modelData
                        colour: modelData
                        chosen: Qt.colorEqual(canvas.strokeColor, modelData)
                        onPicked: canvas.strokeColor = modelData
                    }
                }
                ColourSwatch {
                    objectName: "stroke:none"
                    chosen: !canvas.strokeColor.valid
                    onPicked: canvas.clearStrokeColor()
                }
                Label { text: "  Fill"; color: "white"; height: 32; verticalAlignment: Text.AlignVCenter }
                Repeater {
                    model: root.palette
                    delegate: ColourSwatch {
                        required property string modelData
                        objectName: "fill:" + modelData
                        colour: modelData
                        chosen: Qt.colorEqual(canvas.fillColor, modelData)
                        onPicked: canvas.fillColor = modelData
                    }
                }
                ColourSwatch {
                    objectName: "fill:none"
                    chosen: !canvas.fillColor.valid
                    onPicked: canvas.clearFillColor()
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 4

                Repeater {
                    model: root.widths
                    delegate: Button {
                        required property int modelData
                        objectName: "width:" + modelData
                        text: modelData
                        focusPolicy: Qt.NoFocus
                        font.bold: canvas.strokeWidth === modelData
                        font.underline: canvas.strokeWidth === modelData
                        onClicked: canvas.strokeWidth = modelData
                    }
                }
                Button {
                    objectName: "undo"
                    text: "\u2190"
                    focusPolicy: Qt.NoFocus
                    enabled: canvas.canUndo
                    onClicked: canvas.undo()
                }
                Button {
                    objectName: "redo"
                    text: "\u2192"
                    focusPolicy: Qt.NoFocus
                    enabled: canvas.canRedo
                    onClicked: canvas.redo()
                }
                Button {
                    objectName: "delete"
                    text: "Delete"
                    focusPolicy: Qt.NoFocus
                    enabled: canvas.hasSelection
                    onClicked: canvas.removeSelectedShape()
                }
                Button {
                    objectName: "clear"
                    text: "Clear"
                    focusPolicy: Qt.NoFocus
                    onClicked: canvas.newDrawing()
                }
            }
        }
    }

    Image {
        id: photograph

        anchors.fill: parent
        anchors.margins: 8
        source: root.photo
        fillMode: Image.PreserveAspectFit
        asynchronous: false

        // Exactly over the part of the item where the photograph is shown.
        LimneryView {
            id: canvas

            objectName: "canvas"
            x: (photograph.width - photograph.paintedWidth) / 2
            y: (photograph.height - photograph.paintedHeight) / 2
            width: photograph.paintedWidth
            height: photograph.paintedHeight
            strokeColor: "red"
            strokeWidth: 5
            fontName: "Marker Felt"

            Component.onCompleted: {
                clearFillColor()
                selectTool("Rectangle")
            }
            onSelectedShapeTapped: isText => isText ? editSelectedText() : clearSelection()
            onTappedOutsideText: selectTool("Selection")
        }
    }

    component ColourSwatch: Rectangle {
        id: swatch

        property color colour: "transparent"
        property bool chosen: false
        signal picked()

        width: 28
        height: 28
        radius: 4
        color: swatch.colour
        border.color: swatch.chosen ? "deepskyblue" : "#808080"
        border.width: swatch.chosen ? 3 : 1

        Text {
            anchors.centerIn: parent
            visible: swatch.colour.a === 0
            text: "\u00d7"
            color: "white"
            font.pixelSize: 18
        }
        TapHandler {
            onTapped: swatch.picked()
        }
    }
}
