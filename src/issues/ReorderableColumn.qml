import QtQuick
import Plumbrook.Issues

// A column of rows that the user reorders by press-and-hold and drag. While the
// finger passes over another row, the dragged element takes that row's place in
// the list at once (a CustomDropDelegate decides the move); lifting the finger
// ends the drag. Rows are built from `items` with `delegate` (it gets the usual
// modelData and index; row i shows items[i]); a tap on a row reports rowTapped.
//
//   ReorderableColumn {
//       width: parent.width
//       items: viewModel.issues
//       delegate: Component {
//           IssueListItemView { required property var modelData; width: parent.width; issue: modelData }
//       }
//       onItemsMoved: (items) => viewModel.setIssues(items) // keep the live order
//       onDropFinished: viewModel.saveIssueOrder()          // store it
//       onRowTapped: (item) => root.showIssueDetails = item.id
//   }
//
// Every drag ends in exactly one of two ways, and the dragged element is cleared
// in both: lifted anywhere, over a row or outside every row, the order on screen
// is kept and dropFinished() follows once (so it can be stored); taken away by
// the system (cancelled), the order from before the drag comes back through
// itemsMoved and nothing is to be stored.
Item {
    id: root

    // The elements, in the order the rows show them.
    property var items: []
    property Component delegate
    // How long a press must last before it starts a drag (milliseconds).
    property int holdInterval: 500
    // The element being dragged; undefined while there is no drag.
    readonly property var draggedItem: drag.draggedItem
    readonly property bool dragging: drag.active
    readonly property int draggedIndex: drag.active ? dropDelegate.draggedIndex : -1
    readonly property alias count: rows.count

    // The list as it should now stand; store it in what `items` is bound to.
    signal itemsMoved(var items)
    // A drag ended with the order on screen: store the order.
    signal dropFinished()
    signal rowTapped(var item, int index)

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    // The index of the row under a point of the column, or -1.
    function rowAt(x, y) {
        column.forceLayout()
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i)
            if (row && x >= row.x && x < row.x + row.width && y >= row.y && y < row.y + row.height)
                return i
        }
        return -1
    }

    QtObject {
        id: drag
        property bool active: false
        property var draggedItem: undefined
        property var itemsBefore: []
        // The row element the finger is over, so each row is entered once per pass.
        property var hoveredItem: undefined
        property bool hovering: false
        // Bumped whenever the rows are rebuilt.
        property int rowsGeneration: 0
    }

    CustomDropDelegate {
        id: dropDelegate
        items: root.items
        draggedItem: drag.draggedItem
        onItemsMoved: (items) => root.itemsMoved(items)
        onDropFinished: root.dropFinished()
    }

    function beginDrag(index) {
        drag.itemsBefore = root.items
        drag.draggedItem = root.items[index]
        drag.hoveredItem = root.items[index]
        drag.hovering = true
        drag.active = true
    }

    function dragMoved(x, y) {
        const index = rowAt(x, y)
        if (index < 0) {
            drag.hovering = false
            return
        }
        // Entering a row: the finger was outside every row, or over another element.
        if (drag.hovering && dropDelegate.indexOf(drag.hoveredItem) === index)
            return
        drag.hovering = true
        drag.hoveredItem = root.items[index]
        dropDelegate.item = root.items[index]
        dropDelegate.dropEntered()
    }

    function endDrag() {
        drag.active = false
        dropDelegate.performDrop()
        drag.draggedItem = undefined
        drag.hoveredItem = undefined
    }

    function cancelDrag() {
        drag.active = false
        drag.draggedItem = undefined
        drag.hoveredItem = undefined
        root.itemsMoved(drag.itemsBefore)
    }

    Column {
        id: column
        width: root.width

        Repeater {
            id: rows
            model: root.items
            delegate: root.delegate
            onItemAdded: drag.rowsGeneration++
        }
    }

    // The dragged row stands out wherever the list has put it.
    Rectangle {
        objectName: "reorder_dragged_row"
        readonly property Item row: drag.rowsGeneration >= 0 && root.draggedIndex >= 0 ? rows.itemAt(root.draggedIndex) : null
        visible: row !== null
        x: row ? row.x : 0
        y: row ? row.y : 0
        width: row ? row.width : 0
        height: row ? row.height : 0
        color: Qt.rgba(0.12, 0.44, 0.82, 0.08)
        border.color: Qt.rgba(0.12, 0.44, 0.82, 0.5)
        border.width: 1
        radius: 4
    }

    MouseArea {
        id: area
        objectName: "reorder_area"
        anchors.fill: column
        pressAndHoldInterval: root.holdInterval

        onClicked: (mouse) => {
            const index = root.rowAt(mouse.x, mouse.y)
            if (index >= 0)
                root.rowTapped(root.items[index], index)
        }
        onPressAndHold: (mouse) => {
            const index = root.rowAt(mouse.x, mouse.y)
            if (index < 0)
                return
            // From here on the drag keeps the pointer: an enclosing view must not scroll instead.
            preventStealing = true
            root.beginDrag(index)
        }
        onPositionChanged: (mouse) => {
            if (drag.active)
                root.dragMoved(mouse.x, mouse.y)
        }
        onReleased: {
            preventStealing = false
            if (drag.active)
                root.endDrag()
        }
        onCanceled: {
            preventStealing = false
            if (drag.active)
                root.cancelDrag()
        }
    }
}
