import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Foundation

// The one-field sheet, 200 points high: "Set <title>" with "Cancel", the field
// (the title as its placeholder) and "Save". Open it by setting `isPresented`;
// the field starts from `text` as it is at that moment. "Save" closes the sheet
// and then emits saved() with the text exactly as typed; an empty field is no
// text and emits saved(""). "Cancel", a tap outside or Escape close it without
// saving.
Popup {
    id: root

    property bool isPresented: false
    property string title
    property string text
    // How far the sheet has risen into view, 0 to 1. The transitions move this rather than `y`,
    // so that each opening starts and ends at the same place and `y` follows the window.
    property real shown: 1

    signal saved(string text)

    objectName: "text_input_dialog"
    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height * shown : 0
    width: parent ? parent.width : 0
    height: 200
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    font.capitalization: Font.MixedCase

    onIsPresentedChanged: isPresented ? open() : close()
    onAboutToShow: field.text = root.text
    onOpened: field.forceActiveFocus()
    onClosed: isPresented = false

    enter: Transition {
        NumberAnimation { property: "shown"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "shown"; from: 1; to: 0; duration: 150 }
    }

    background: Rectangle {
        color: NamedColors.windowBackground
        radius: 10
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 48

            ToolButton {
                id: cancel
                objectName: "text_input_cancel"
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: "Cancel"
                Material.foreground: NamedColors.accentColor
                onClicked: root.close()
            }

            Label {
                objectName: "text_input_title"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 2 * (cancel.width + 12))
                elide: Text.ElideRight
                text: "Set " + root.title
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 17
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 8
            spacing: 16

            TextField {
                id: field
                objectName: "text_input_field"
                Layout.fillWidth: true
                placeholderText: root.title
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                topPadding: 12
                bottomPadding: 12
                leftPadding: 12
                rightPadding: 12
                background: Rectangle {
                    radius: 8
                    antialiasing: true
                    color: NamedColors.inputFill
                }
                onAccepted: save.clicked()
            }

            Button {
                id: save
                objectName: "text_input_save"
                Layout.fillWidth: true
                text: "Save"
                highlighted: true
                Material.accent: NamedColors.accentColor
                onClicked: {
                    const typed = field.text
                    root.close()
                    root.saved(typed)
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
