import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Photos
import Plumbrook.Projects

// One project in the list: its picture, title, description, and a bottom line
// with the client (or the project date) and the number of issues. Draws only.
Item {
    id: root

    required property projectListItemModel project
    // Behind the picture's rounded corners.
    property color backdropColor: SystemColors.systemBackground

    implicitHeight: Math.max(picture.height, texts.implicitHeight)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        Item {
            id: picture
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 60
            Layout.preferredHeight: 70
            height: 70
            clip: true

            CustomImageView {
                anchors.fill: parent
                url: root.project.thumbImage
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 120
            }

            RoundedCornerMask {
                anchors.fill: parent
                radius: 4
                color: root.backdropColor
            }
        }

        ColumnLayout {
            id: texts
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 0

            Label {
                objectName: "project_list_item_title"
                Layout.fillWidth: true
                text: root.project.title
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.bold: true
                maximumLineCount: 1
                elide: Text.ElideRight
            }

            OneLineLabel {
                objectName: "project_list_item_description"
                Layout.fillWidth: true
                fullText: root.project.description
                font.pixelSize: 13
                color: SystemColors.secondaryLabel
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 8

                Label {
                    objectName: "project_list_item_subtitle"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    text: root.project.client.length > 0 ? "For: " + root.project.client
                                                         : DateStyle.longDate(root.project.projectDate)
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: SystemColors.secondaryLabel
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }

                Label {
                    objectName: "project_list_item_issue_count"
                    Layout.alignment: Qt.AlignBottom
                    text: root.project.issueCount + " Issue(s)"
                    font.pixelSize: 13
                    color: SystemColors.secondaryLabel
                }
            }
        }
    }
}
