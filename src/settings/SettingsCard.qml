import QtQuick
import QtQuick.Layouts
import Plumbrook.Foundation

// The rounded translucent card that holds a settings page's rows, 8 points
// inside the page's edges. Its children stack top to bottom.
Item {
    id: root

    default property alias content: column.data
    property alias spacing: column.spacing
    property real topPadding: 8
    property real bottomPadding: 8

    implicitHeight: column.implicitHeight + topPadding + bottomPadding + 16

    Rectangle {
        anchors.fill: parent
        anchors.margins: 8
        radius: 6
        color: NamedColors.settingsCardBackground
    }

    ColumnLayout {
        id: column
        x: 8
        y: 8 + root.topPadding
        width: root.width - 16
        spacing: 6
    }
}
