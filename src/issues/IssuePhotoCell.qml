import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Photos

// One photograph of an issue: its annotated thumbnail (else the photograph)
// fitted on black, 250 high, with "Delete" and "Draw" in a bar along the
// bottom. A tap anywhere but on the two buttons opens the photograph.
Item {
    id: root

    required property imageListItemModel record
    // What lies behind the cell, for its rounded corners.
    property color backdropColor: SystemColors.systemBackground

    signal openRequested(imageListItemModel record)
    signal deleteRequested(imageListItemModel record)
    signal drawRequested(imageListItemModel record)

    readonly property url pictureUrl: {
        const thumb = record ? record.thumbLocation : undefined
        if (thumb !== undefined && thumb !== null && String(thumb).length > 0)
            return thumb
        const photo = record ? record.location : undefined
        return photo !== undefined && photo !== null ? photo : ""
    }

    implicitHeight: 250
    // The action labels stand on a backing of their own over the bar, so a bright photograph
    // under the bar never washes them out.
    readonly property color labelBacking: NamedColors.photoLabelBacking
    readonly property color deleteColor: NamedColors.photoDestructive

    Rectangle {
        anchors.fill: parent
        color: NamedColors.photoBackground
    }

    CustomImageView {
        objectName: "issue_photo_picture"
        anchors.fill: parent
        url: root.pictureUrl
        fillMode: Image.PreserveAspectFit
        // Decoded no larger than a cell needs: a photograph without a thumbnail is large.
        sourceSize.height: 500
    }

    MouseArea {
        objectName: "issue_photo_open"
        anchors.fill: parent
        onClicked: root.openRequested(root.record)
    }

    Rectangle {
        objectName: "issue_photo_actions"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: actions.implicitHeight + 12
        color: NamedColors.photoActionBar

        RowLayout {
            id: actions
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 6
            anchors.bottomMargin: 6

            SymbolButton {
                objectName: "issue_photo_delete"
                symbol: "trash"
                text: "Delete"
                flat: true
                topInset: 0
                bottomInset: 0
                // A light red on a dark backing of its own reads over any photograph.
                Material.foreground: root.deleteColor
                background: Rectangle {
                    objectName: "issue_photo_label_backing"
                    radius: 6
                    color: root.labelBacking
                    border.width: 1
                    border.color: NamedColors.photoLabelOutline
                }
                onClicked: root.deleteRequested(root.record)
            }

            Item { Layout.fillWidth: true }

            SymbolButton {
                objectName: "issue_photo_draw"
                symbol: "pencil.line"
                text: "Draw"
                flat: true
                topInset: 0
                bottomInset: 0
                font.pixelSize: 16
                Material.foreground: SystemColors.lightLabel
                background: Rectangle {
                    radius: 6
                    color: root.labelBacking
                    border.width: 1
                    border.color: NamedColors.photoLabelOutline
                }
                onClicked: root.drawRequested(root.record)
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: 6
        border.width: 1
        border.color: NamedColors.photoCellBorder
    }

    RoundedCornerMask {
        anchors.fill: parent
        radius: 6
        color: root.backdropColor
    }
}
