import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Photos

// The photo strip: one page per photograph record, snapping one page at a
// time, page dots when there is more than one, the issue title over each
// picture. A tap pushes the full-screen viewer for that record; a drawing
// saved there comes back through saveDrawing(record, data). The strip is one
// Tab stop: the arrows move through the photographs, and Return or Enter opens
// the one shown as a tap does.
Item {
    id: root

    // The photograph records, one page each.
    property list<imageListItemModel> images
    // Height of each picture frame; the owner gives width × 9 / 16.
    property real imageHeight: height
    // Image.PreserveAspectFit (fit) or Image.PreserveAspectCrop (fill).
    property int imageFit: Image.PreserveAspectFit
    // Solid colour behind the strip, used to round the pictures' corners.
    property color backdropColor: SystemColors.systemBackground
    // Page pushed for a tapped record: gets `value`, emits saveDrawing(data).
    property Component viewer: Component { FullScreenImageViewer {} }
    // The record whose viewer is open, absent otherwise.
    property alias showImageViewer: viewerLink.value
    readonly property alias currentIndex: pageList.currentIndex
    readonly property alias count: pages.count

    // `data` is the drawing's JSON, or undefined when the drawing has no shapes.
    signal saveDrawing(imageListItemModel record, var data)

    ImageStripModel {
        id: pages
        images: root.images

        property string idBeforeReset
        property int indexBeforeReset: -1
        onModelAboutToBeReset: {
            idBeforeReset = idAt(pageList.currentIndex)
            indexBeforeReset = pageList.currentIndex
        }
        // A reorder keeps the place in the strip, so that its pages follow the issues' new order;
        // other changes keep the photograph that was showing when it is still there. A strip
        // filled after it was empty shows its first page: the view itself would stay on none.
        onModelReset: {
            const row = wasReordered() ? indexBeforeReset : indexOfId(idBeforeReset)
            if (row >= 0)
                pageList.currentIndex = row
            else if (pageList.currentIndex < 0 && count > 0)
                pageList.currentIndex = 0
        }
    }

    PhotoStripPageList {
        id: pageList
        objectName: "photo_strip_pages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 250
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: pages
        imageHeight: root.imageHeight
        imageFit: root.imageFit
        backdropColor: root.backdropColor
        onPageTapped: (record) => root.showImageViewer = record

        activeFocusOnTab: count > 0
        keyNavigationEnabled: true
        // The list keeps the keyboard itself, not its current page.
        onCurrentItemChanged: {
            if (currentItem)
                currentItem.focus = false
        }
        Keys.onReturnPressed: openCurrent()
        Keys.onEnterPressed: openCurrent()

        // The pages follow the records' order.
        function openCurrent() {
            if (currentIndex >= 0 && currentIndex < root.images.length)
                pageTapped(root.images[currentIndex])
        }

        delegate: Item {
            id: page

            required property int index
            required property imageListItemModel record
            required property url pictureUrl
            required property string caption
            readonly property PhotoStripPageList list: ListView.view as PhotoStripPageList

            width: page.list.width
            height: page.list.height

            Rectangle {
                id: frame
                objectName: "photo_strip_frame"
                anchors.centerIn: parent
                width: page.width * 0.95
                height: page.list.imageHeight
                color: NamedColors.photoBackground
                clip: true

                Rectangle {
                    anchors.fill: parent
                    color: NamedColors.stripFrameVeil
                }

                CustomImageView {
                    objectName: "photo_strip_picture"
                    anchors.fill: parent
                    url: page.pictureUrl
                    fillMode: page.list.imageFit
                }

                Item {
                    id: captionArea
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width - 64
                    height: band.height

                    Rectangle {
                        id: band
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: page.caption.length > 0
                        width: Math.min(captionText.implicitWidth + 32, captionArea.width)
                        height: captionText.implicitHeight + 4
                        color: NamedColors.stripCaptionBacking

                        Label {
                            id: captionText
                            objectName: "photo_strip_caption"
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            text: page.caption
                            textFormat: Text.PlainText
                            color: SystemColors.lightLabel
                            font.pixelSize: 12
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }

                RoundedCornerMask {
                    anchors.fill: parent
                    radius: 6
                    color: page.list.backdropColor
                }

                // The photograph that Return opens, while the keyboard is on the strip.
                Rectangle {
                    objectName: "photo_strip_focus"
                    anchors.fill: parent
                    visible: page.ListView.isCurrentItem && page.list.activeFocus
                    radius: 6
                    color: "transparent"
                    border.width: 3
                    border.color: NamedColors.accentColor
                }

                TapHandler {
                    onTapped: page.list.pageTapped(page.record)
                }
            }
        }
    }

    // Up to this many photographs get a dot each; more read as "3 / 21".
    readonly property int maxDots: 10

    PageIndicator {
        id: dots
        objectName: "photo_strip_page_dots"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Math.max(4, (root.height - root.imageHeight) / 2 + 4)
        anchors.horizontalCenter: parent.horizontalCenter
        visible: count > 1 && count <= root.maxDots
        count: pages.count
        currentIndex: pageList.currentIndex
        interactive: true
        spacing: 6
        onCurrentIndexChanged: {
            if (pageList.currentIndex !== currentIndex)
                pageList.currentIndex = currentIndex
        }

        // A dark backing, so the dots show on any photograph.
        background: Rectangle {
            radius: height / 2
            color: dotsPress.active ? NamedColors.pageIndicatorBackingActive : NamedColors.pageIndicatorBacking
        }

        // The dots are made here rather than by the style's delegate: a delegate sees nothing
        // outside itself, so each dot is told by its model whether its page is the current one.
        contentItem: Row {
            spacing: dots.spacing

            Repeater {
                model: Array.from({ length: dots.count }, (_, page) => page === dots.currentIndex)
                delegate: Rectangle {
                    required property bool modelData
                    readonly property bool current: modelData
                    objectName: current ? "photo_strip_current_dot" : "photo_strip_dot"
                    implicitWidth: 9
                    implicitHeight: 9
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    width: current ? 9 : 6
                    height: width
                    radius: width / 2
                    color: SystemColors.lightLabel
                    opacity: current ? 1 : 0.5
                }
            }
        }

        PointHandler {
            id: dotsPress
        }
    }

    Rectangle {
        objectName: "photo_strip_counter"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: dots.anchors.bottomMargin
        anchors.horizontalCenter: parent.horizontalCenter
        visible: pages.count > root.maxDots
        width: counterText.implicitWidth + 20
        height: counterText.implicitHeight + 6
        radius: height / 2
        color: NamedColors.pageIndicatorBackingActive

        Label {
            id: counterText
            objectName: "photo_strip_counter_text"
            anchors.centerIn: parent
            text: (pageList.currentIndex + 1) + " / " + pages.count
            color: SystemColors.lightLabel
            font.pixelSize: 12
        }
    }

    Connections {
        target: pageList
        function onCurrentIndexChanged() {
            dots.currentIndex = pageList.currentIndex
        }
    }

    CustomNavigationLink {
        id: viewerLink
        destination: root.viewer
    }

    Connections {
        target: viewerLink.page
        ignoreUnknownSignals: true
        function onSaveDrawing(data) {
            root.saveDrawing(viewerLink.value, data)
        }
    }
}
