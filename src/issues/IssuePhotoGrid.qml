import QtQuick

// The grid of an issue's photographs, one or two to a row. A cell is a delegate and sees nothing
// outside itself: it reads the layout from here and reports its requests through here, both by
// `GridView.view`.
GridView {
    // From this width on, the photographs stand two to a row.
    property real twoColumnWidth
    readonly property real padding: 16
    readonly property bool twoColumns: width >= twoColumnWidth
    readonly property real contentColumnWidth: width - leftMargin - rightMargin

    // Scrolls as the wheel does, for a wheel turned beside the grid.
    function scrollBy(pixels) {
        const top = originY - topMargin
        const bottom = Math.max(top, originY + contentHeight + bottomMargin - height)
        contentY = Math.max(top, Math.min(bottom, contentY + pixels))
    }

    signal openRequested(var record)
    signal deleteRequested(var record)
    signal drawRequested(var record)
}
