import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Ui
import Plumbrook.Projects

// One month of days for the date picker: the selected day in an accent circle, today in the
// accent, the neighbouring months' days faint. A tap on a day emits dayPicked(year, month, day),
// the month from 1. With the keyboard on the grid, a ring marks a day: the arrows move it (a day,
// a week), Return, Enter or Space picks it; moving it out of the month emits monthLeft(month,
// year), the month from 0, for the month to be shown.
MonthGrid {
    id: root

    // The day drawn selected.
    property date selectedDate
    // The day the keyboard is on.
    property date cursorDate

    signal dayPicked(int year, int month, int day)
    signal monthLeft(int month, int year)

    function isShown(date) {
        return date.getMonth() === root.month && date.getFullYear() === root.year
    }

    focusPolicy: Qt.StrongFocus
    // The keyboard starts on the selected day when the month shows it, else on the month's first.
    onActiveFocusChanged: {
        if (activeFocus)
            cursorDate = isShown(selectedDate) ? selectedDate : new Date(root.year, root.month, 1)
    }
    // A month chosen elsewhere (the arrows, the wheels) takes the keyboard's day along.
    onMonthChanged: if (activeFocus && !isShown(cursorDate)) cursorDate = new Date(root.year, root.month, 1)

    Keys.onPressed: (event) => {
        const steps = new Map([[Qt.Key_Left, -1], [Qt.Key_Right, 1], [Qt.Key_Up, -7], [Qt.Key_Down, 7]])
        if (steps.has(event.key)) {
            const next = new Date(cursorDate.getFullYear(), cursorDate.getMonth(), cursorDate.getDate() + steps.get(event.key))
            cursorDate = next
            if (!isShown(next))
                root.monthLeft(next.getMonth(), next.getFullYear())
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            root.dayPicked(cursorDate.getFullYear(), cursorDate.getMonth() + 1, cursorDate.getDate())
            event.accepted = true
        }
    }

    // The days laid out as the style does it, here so that each day finds this grid as its
    // parent's parent.
    contentItem: Grid {
        rows: 6
        columns: 7
        rowSpacing: root.spacing
        columnSpacing: root.spacing

        Repeater {
            model: root.source
            delegate: root.delegate
        }
    }

    delegate: Item {
        id: cell

        required property int day
        required property int month
        required property int year
        required property bool today
        readonly property CalendarMonthGrid grid: parent ? (parent.parent as CalendarMonthGrid) : null
        readonly property bool isSelected: grid !== null
                                           && day === grid.selectedDate.getDate()
                                           && month === grid.selectedDate.getMonth()
                                           && year === grid.selectedDate.getFullYear()
        readonly property bool isCursor: grid !== null && grid.activeFocus
                                         && day === grid.cursorDate.getDate()
                                         && month === grid.cursorDate.getMonth()
                                         && year === grid.cursorDate.getFullYear()

        implicitWidth: 40
        implicitHeight: 36
        opacity: grid && month === grid.month ? 1 : 0.3

        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height)
            height: width
            radius: width / 2
            color: Material.accent
            visible: cell.isSelected
        }

        Rectangle {
            objectName: "date_picker_day_cursor"
            anchors.centerIn: parent
            // Clear of the selected day's circle, so that it shows there too.
            width: Math.min(parent.width, parent.height) + 8
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: Material.accent
            visible: cell.isCursor
        }

        Label {
            anchors.centerIn: parent
            text: cell.day
            font.pixelSize: 17
            font.bold: cell.today || cell.isSelected
            color: cell.isSelected ? SystemColors.lightLabel : (cell.today ? Material.accent : Material.foreground)
        }

        MouseArea {
            objectName: "date_picker_day_" + cell.year + "_" + (cell.month + 1) + "_" + cell.day
            anchors.fill: parent
            onClicked: cell.grid.dayPicked(cell.year, cell.month + 1, cell.day)
        }
    }
}
