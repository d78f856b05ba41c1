import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Ui
import Plumbrook.Projects

// One month of days for the date picker: the selected day in an accent circle, today in the
// accent, the neighbouring months' days faint. A tap on a day emits dayPicked(year, month, day),
// the month from 1.
MonthGrid {
    id: root

    // The day drawn selected.
    property date selectedDate

    signal dayPicked(int year, int month, int day)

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
