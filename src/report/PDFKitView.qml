import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Report

// The report's pages in one vertical scroll, fitted to the view's width (wider than a tablet, to a
// centred column of a tablet's width). The fitted size is the smallest: a pinch or Ctrl+wheel
// zooms in, never out below it.
ListView {
    id: root

    required property url source
    // Zoom relative to the fitted width; 1 is the minimum.
    property real zoom: 1
    readonly property real maximumZoom: 4
    readonly property alias document: pdf

    function setZoom(value) {
        zoom = Math.max(1, Math.min(maximumZoom, value))
    }

    objectName: "report_pdf_view"
    clip: true
    spacing: 12
    topMargin: 12
    bottomMargin: 12
    // A page's width at the fitted size.
    readonly property real fittedPageWidth: Presentation.contentWidth(width) - 24

    contentWidth: Math.max(width, fittedPageWidth * zoom + 24)
    flickableDirection: Flickable.AutoFlickIfNeeded
    boundsBehavior: Flickable.StopAtBounds
    model: pdf.status === ReportPages.Ready ? pdf.pageCount : 0
    ScrollBar.vertical: ScrollBar {}

    ReportPages {
        id: pdf
        source: root.source
    }

    delegate: Item {
        id: pageItem

        required property int index
        readonly property PDFKitView view: pageItem.ListView.view as PDFKitView
        readonly property size pointSize: view ? view.document.pagePointSize(index) : Qt.size(0, 0)
        readonly property real pageWidth: view ? view.fittedPageWidth * view.zoom : 0
        // The page stands in the middle of the scroll's width.
        readonly property real pageX: view ? (view.contentWidth - pageWidth) / 2 : 12

        width: view ? view.contentWidth : 0
        height: pointSize.width > 0 ? pageWidth * pointSize.height / pointSize.width : 0

        Rectangle {
            x: pageItem.pageX - 1
            y: -1
            width: pageItem.pageWidth + 2
            height: pageItem.height + 2
            // The paper: a printed page leaves its margins unpainted.
            color: NamedColors.paper
            border.color: NamedColors.pageBorder
        }

        // Drawn off the UI thread at the size shown (Qt asks for it at the screen's pixels).
        Image {
            objectName: "report_pdf_page"
            x: pageItem.pageX
            width: pageItem.pageWidth
            height: pageItem.height
            source: pageItem.view ? pageItem.view.document.pageSource(pageItem.index) : ""
            asynchronous: true
            fillMode: Image.Stretch
            sourceSize.width: Math.round(pageItem.pageWidth)
            sourceSize.height: Math.round(pageItem.height)
        }
    }

    PinchHandler {
        id: pinch
        target: null
        property real startZoom: 1
        onActiveChanged: if (active) startZoom = root.zoom
        onActiveScaleChanged: root.setZoom(startZoom * activeScale)
    }

    WheelHandler {
        acceptedModifiers: Qt.ControlModifier
        onWheel: (event) => root.setZoom(root.zoom * (event.angleDelta.y > 0 ? 1.1 : 1 / 1.1))
    }
}
