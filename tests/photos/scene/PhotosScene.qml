import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Plumbrook.Ui
import Plumbrook.Photos
import PhotosTest

ApplicationWindow {
    id: window
    visible: true
    title: "Photos test scene"
    font.capitalization: Font.MixedCase
    color: "#f2f2f7"

    readonly property var photos: [
        Fixture.record("p1", Fixture.writePhoto("p1.jpeg", 1600, 1200), "", "Issue 1"),
        Fixture.record("p2", Fixture.writePhoto("p2.jpeg", 900, 1200),
                       Fixture.withVersion(Fixture.writeSolid("p2-thumb.png", "#4a7bd0", 300, 400), "3"), ""),
        Fixture.record("p3", "", "", "Cracked tile beside the north-east window of the upstairs bathroom, needs replacing"),
    ]

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Page {
            header: NavigationBar { title: "Photos" }
            background: Rectangle { color: window.color }

            Flickable {
                anchors.fill: parent
                contentHeight: column.height

                ColumnLayout {
                    id: column
                    width: parent.width
                    spacing: 12

                    SnappingHorizontalScrollView {
                        Layout.preferredWidth: window.width
                        Layout.preferredHeight: window.width * 9 / 16
                        images: window.photos
                        backdropColor: window.color
                        onSaveDrawing: (record, data) => console.log("saveDrawing", record.id, data)
                    }

                    Label {
                        text: "Photo view: no URL, missing file, loaded, loaded and fitted"
                        font.pixelSize: 12
                        opacity: 0.6
                        Layout.leftMargin: 12
                    }

                    RowLayout {
                        spacing: 8
                        Layout.leftMargin: 12

                        CustomImageView {
                            Layout.preferredWidth: 80
                            Layout.preferredHeight: 80
                        }
                        CustomImageView {
                            Layout.preferredWidth: 80
                            Layout.preferredHeight: 80
                            url: Fixture.fileUrl("missing.jpeg")
                        }
                        CustomImageView {
                            Layout.preferredWidth: 80
                            Layout.preferredHeight: 80
                            url: window.photos[0].location
                        }
                        CustomImageView {
                            Layout.preferredWidth: 80
                            Layout.preferredHeight: 80
                            url: window.photos[1].location
                            fillMode: Image.PreserveAspectFit
                        }
                    }

                    Label {
                        text: "Pickers"
                        font.pixelSize: 12
                        opacity: 0.6
                        Layout.leftMargin: 12
                    }

                    Flow {
                        spacing: 8
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12

                        ImageSourceButton {
                            source: ImageSources.camera()
                            symbol: "camera"
                            text: "Camera"
                            highlighted: true
                            onClicked: picker.imageSource = source
                        }
                        ImageSourceButton {
                            source: ImageSources.photos(false)
                            symbol: "photo"
                            text: "Import"
                            highlighted: true
                            onClicked: picker.imageSource = source
                        }
                        SymbolButton {
                            symbol: "pencil"
                            text: "Create"
                            highlighted: true
                        }
                        ImageSourceButton {
                            source: ImageSources.photos(true)
                            symbol: "photo.on.rectangle"
                            text: "Batch Import"
                            highlighted: true
                            onClicked: picker.imageSource = source
                        }
                    }

                    Label {
                        id: pickedLabel
                        text: "Nothing picked yet"
                        Layout.leftMargin: 12
                    }

                    Label {
                        text: "Symbols"
                        font.pixelSize: 12
                        opacity: 0.6
                        Layout.leftMargin: 12
                    }

                    Flow {
                        spacing: 10
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Layout.bottomMargin: 24

                        Repeater {
                            model: ["camera", "photo", "photo.on.rectangle", "pencil", "pencil.line",
                                    "pencil.and.outline", "trash", "plus", "chevron.right", "info.circle",
                                    "square.and.arrow.up", "square.and.arrow.down", "mic.circle.fill",
                                    "xmark.circle.fill", "checkmark.circle", "gear", "envelope",
                                    "lasso.badge.sparkles", "magnifyingglass", "calendar", "doc.richtext"]
                            SystemImage {
                                required property string modelData
                                name: modelData
                                color: "#3b5ba9"
                            }
                        }
                    }
                }
            }
        }
    }

    ImagePickerView {
        id: picker
        onImagePicked: (picked) => pickedLabel.text = "Picked " + picked.count + ", failed " + picked.failedCount
    }
}
