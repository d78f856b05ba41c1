import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Plumbrook.Ui
import Plumbrook.Photos

// PLACEHOLDER for the issues subsystem's IssueListItemView: the issue's
// picture, title and a chevron. Draws only.
Item {
    id: root

    required property var issue

    implicitHeight: 82

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 8

        CustomImageView {
            Layout.preferredWidth: 60
            Layout.preferredHeight: 70
            url: root.issue.thumbImage
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: 120
            clip: true
        }

        Label {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: root.issue.title
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.bold: true
            elide: Text.ElideRight
        }

        SystemImage {
            name: "chevron.right"
            color: "gray"
        }
    }
}
