import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Photos

// The row of one issue in a project's issue list: the first photograph, the
// title, the comment when there is one, who it is assigned to, and a chevron.
// It only displays; taps and dragging belong to the list that holds it.
Item {
    id: root

    required property issueListItemModel issue
    // What lies behind the row, for the picture's rounded corners.
    property color backdropColor: NamedColors.windowBackground

    implicitWidth: 320
    implicitHeight: Math.max(picture.height, texts.implicitHeight) + 12

    Item {
        id: picture
        objectName: "issue_row_picture"
        x: 0
        y: 6
        width: 60
        height: 70
        clip: true

        CustomImageView {
            anchors.fill: parent
            url: root.issue.thumbImage
            fillMode: Image.PreserveAspectCrop
            // A row needs no more than a small decode of the photograph.
            sourceSize.width: 120
            sourceSize.height: 140
        }

        RoundedCornerMask {
            anchors.fill: parent
            radius: 4
            color: root.backdropColor
        }
    }

    Column {
        id: texts
        anchors.left: picture.right
        anchors.leftMargin: 8
        anchors.right: chevron.left
        anchors.rightMargin: 8
        y: 6
        spacing: 6

        Label {
            objectName: "issue_row_title"
            width: parent.width
            text: root.issue.title
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.bold: true
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        OneLineLabel {
            objectName: "issue_row_comment"
            width: parent.width
            visible: root.issue.hasComment
            fullText: root.issue.comment
            font.pixelSize: 13
            color: SystemColors.secondaryLabel
        }

        Label {
            objectName: "issue_row_assignee"
            width: parent.width
            text: root.issue.hasAssignee ? "Assigned to: " + root.issue.assignee : "Not Assigned"
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: SystemColors.secondaryLabel
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    SystemImage {
        id: chevron
        anchors.right: parent.right
        y: 6
        name: "chevron.right"
        size: 20
        color: SystemColors.secondaryLabel
    }
}
