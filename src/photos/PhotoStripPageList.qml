import QtQuick
import Plumbrook.Foundation

// The photo strip's list of pages, holding what every page shows alike: a page is a delegate
// and sees nothing outside itself, so it reads these through `ListView.view`.
ListView {
    property real imageHeight
    property int imageFit
    property color backdropColor
    // A page's picture was tapped.
    signal pageTapped(imageListItemModel record)
}
