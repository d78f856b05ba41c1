import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Photos
import Plumbrook.Settings

// The signature capture sheet, in light colours, with its tabs Draw, Image and
// Type in this order. "Save" hands the current tab's signature, a transparent
// picture cropped to its ink, to saved() as a pickedImages value of one image;
// "Cancel" (or Escape) emits cancelled(). Open it by setting `isPresented`; each
// presentation starts empty.
Popup {
    id: root

    property bool isPresented: false

    signal saved(var signature)
    signal cancelled()

    objectName: "signature_capture_sheet"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    // Takes the keyboard when it opens (from the keyboard too), so that Escape reaches it.
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    font.capitalization: Font.MixedCase
    Material.theme: Material.Light

    onIsPresentedChanged: isPresented ? open() : close()
    onClosed: {
        if (isPresented) {
            isPresented = false
            cancelled()
        }
    }

    background: Rectangle {
        color: SystemColors.systemBackground
    }

    contentItem: Loader {
        active: root.visible
        sourceComponent: sheetContent
    }

    // The loaded sheet asks; the popup closes and emits.
    Connections {
        target: (root.contentItem as Loader).item
        function onCancelRequested() { root.close() }
        function onCaptured(signature) { root.saved(signature) }
    }

    Component {
        id: sheetContent

        Item {
            id: sheet

            signal cancelRequested()
            signal captured(var signature)

            SignatureCapture {
                id: capture
                objectName: "signature_capture"
                currentTab: tabs.currentIndex
                onCaptured: (signature) => sheet.captured(signature)
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 48

                    ToolButton {
                        objectName: "signature_cancel"
                        anchors.left: parent.left
                        anchors.leftMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Cancel"
                        Material.foreground: NamedColors.accentColor
                        onClicked: sheet.cancelRequested()
                    }

                    Label {
                        anchors.centerIn: parent
                        text: "Signature"
                        font.bold: true
                        font.pixelSize: 17
                    }

                    ToolButton {
                        objectName: "signature_save"
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Save"
                        font.bold: true
                        enabled: capture.canSave
                        Material.foreground: NamedColors.accentColor
                        onClicked: capture.capture()
                    }
                }

                TabBar {
                    id: tabs
                    objectName: "signature_tabs"
                    Layout.fillWidth: true
                    Material.accent: NamedColors.accentColor

                    TabButton { objectName: "signature_tab_draw"; text: "Draw" }
                    TabButton { objectName: "signature_tab_image"; text: "Image" }
                    TabButton { objectName: "signature_tab_type"; text: "Type" }
                }

                StackLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.margins: 16
                    currentIndex: tabs.currentIndex

                    // Draw: strokes on a pad with a signing line.
                    ColumnLayout {
                        spacing: 12

                        Rectangle {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.maximumHeight: 320
                            radius: 8
                            color: NamedColors.signaturePad
                            border.color: SystemColors.separator

                            Rectangle {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                anchors.margins: 24
                                anchors.bottomMargin: 56
                                height: 1
                                color: NamedColors.signingLine
                            }

                            Label {
                                anchors.centerIn: parent
                                visible: capture.strokeCount === 0
                                text: "Sign here"
                                color: SystemColors.secondaryLabel
                                font.pixelSize: 17
                            }

                            SignaturePad {
                                objectName: "signature_pad"
                                anchors.fill: parent
                                capture: capture
                            }
                        }

                        Button {
                            objectName: "signature_clear"
                            Layout.alignment: Qt.AlignRight
                            text: "Clear"
                            flat: true
                            enabled: capture.strokeCount > 0
                            Material.foreground: NamedColors.accentColor
                            onClicked: capture.clear()
                        }

                        Item { Layout.fillHeight: true }
                    }

                    // Image: a picture of a signature; light paper turns transparent.
                    ColumnLayout {
                        spacing: 12

                        Rectangle {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.maximumHeight: 320
                            radius: 8
                            color: NamedColors.signaturePad
                            border.color: SystemColors.separator

                            SignatureImageItem {
                                objectName: "signature_picture"
                                anchors.fill: parent
                                anchors.margins: 16
                                capture: capture
                            }

                            Label {
                                anchors.centerIn: parent
                                width: parent.width - 32
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                visible: !capture.hasPicture && !capture.busy
                                text: capture.pictureHasNoInk ? "No signature found in this picture" : "Choose a picture of your signature"
                                color: SystemColors.secondaryLabel
                                font.pixelSize: 15
                            }

                            BusyIndicator {
                                anchors.centerIn: parent
                                running: capture.busy
                                visible: running
                            }
                        }

                        Button {
                            objectName: "signature_choose_image"
                            Layout.alignment: Qt.AlignHCenter
                            text: "Choose Image"
                            highlighted: true
                            Material.accent: NamedColors.accentColor
                            onClicked: picker.imageSource = ImageSources.photos(false)
                        }

                        Item { Layout.fillHeight: true }

                        ImagePickerView {
                            id: picker
                            maxPixelSize: 1600
                            onImagePicked: (picked) => capture.setPicture(picked)
                        }
                    }

                    // Type: the name in the bundled handwriting font.
                    ColumnLayout {
                        spacing: 16

                        TextField {
                            objectName: "signature_name_field"
                            Layout.fillWidth: true
                            placeholderText: "Type your name"
                            inputMethodHints: Qt.ImhNoPredictiveText
                            text: capture.typedName
                            onTextEdited: capture.typedName = text
                        }

                        Rectangle {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 160
                            radius: 8
                            color: NamedColors.signaturePad
                            border.color: SystemColors.separator

                            Label {
                                objectName: "signature_typed_preview"
                                anchors.fill: parent
                                anchors.margins: 12
                                text: capture.typedName
                                textFormat: Text.PlainText
                                font.family: capture.handwritingFamily
                                font.pixelSize: 56
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 16
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: capture.inkColor
                            }
                        }

                        Item { Layout.fillHeight: true }
                    }
                }
            }
        }
    }
}
