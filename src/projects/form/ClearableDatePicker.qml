import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Ui
import Plumbrook.Projects

// A row for an optional date: the title, the date (or "Tap here to set"), and
// a clear button while a date is set. A tap anywhere on the row (but the clear
// button) opens a calendar; picking a day emits picked(year, month, day) and
// closes it; the clear button emits cleared(). The calendar's title opens a
// month and year chooser, as a platform calendar does. The row and the clear
// button are buttons to the keyboard too (Tab, then Space, Return or Enter), and
// the calendar's days, wheels and buttons all take the keys.
AbstractButton {
    id: root

    property string title
    // A Date, or undefined / null / an invalid Date for none.
    property var date
    property bool showDatePicker: false
    readonly property bool hasDate: date !== undefined && date !== null && !isNaN(date)
    // The day the calendar shows selected: the date, or today while there is none.
    readonly property date shownDate: hasDate ? date : new Date()

    signal picked(int year, int month, int day)
    signal cleared()

    implicitHeight: row.implicitHeight + 24
    implicitWidth: row.implicitWidth + 12
    padding: 0
    Accessible.name: root.title + ": " + dateText.text

    onClicked: root.showDatePicker = true

    background: null

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        anchors.leftMargin: 4
        anchors.rightMargin: 8
        spacing: 12

        Label {
            text: root.title
            font.pixelSize: 17
        }

        Item {
            Layout.fillWidth: true
        }

        Label {
            id: dateText
            objectName: "date_picker_value"
            text: root.hasDate ? DateStyle.abbreviatedDate(root.date) : "Tap here to set"
            color: root.hasDate ? Material.foreground : SystemColors.systemGray
            font.pixelSize: 17
        }

        AbstractButton {
            id: clear
            objectName: "date_picker_clear"
            visible: root.hasDate
            padding: 0
            Accessible.name: "Clear"
            contentItem: SystemImage {
                name: "xmark.circle.fill"
                color: SystemColors.systemGray
                size: 22
            }
            onClicked: {
                // Gone with the date: a keyboard on it goes back to the row.
                if (clear.visualFocus)
                    root.forceActiveFocus(Qt.BacktabFocusReason)
                root.cleared()
            }

            // Room around the symbol for a finger.
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: clear.clicked()
            }
        }
    }

    Popup {
        id: popover
        objectName: "date_picker_popover"

        readonly property Item overlay: Overlay.overlay
        readonly property bool asSheet: overlay ? overlay.width < 600 : true

        parent: Overlay.overlay
        visible: root.showDatePicker
        onClosed: root.showDatePicker = false
        modal: true
        focus: true
        dim: asSheet
        padding: 6
        width: asSheet ? (overlay ? overlay.width : 390) : Math.max(400, implicitWidth)
        height: 370
        property int shownMonth: root.shownDate.getMonth()
        property int shownYear: root.shownDate.getFullYear()
        // The month and year chooser shows instead of the days.
        property bool choosingMonth: false
        onAboutToShow: {
            shownMonth = root.shownDate.getMonth()
            shownYear = root.shownDate.getFullYear()
            choosingMonth = false
            // The keyboard starts on the day shown, so that the arrows and Return work at once.
            days.focus = true
            place()
        }

        function showMonth(month, year) {
            shownMonth = month
            shownYear = year
        }

        // A sheet at the bottom on a phone; below the date text, within the window, on a tablet.
        function place() {
            if (!overlay)
                return
            if (asSheet) {
                x = 0
                y = overlay.height - height
                return
            }
            const anchor = dateText.mapToItem(overlay, dateText.width / 2, dateText.height + 8)
            x = Math.max(8, Math.min(overlay.width - width - 8, anchor.x - width / 2))
            y = Math.max(8, Math.min(anchor.y, overlay.height - height - 8))
        }

        background: Rectangle {
            radius: 4
            color: SystemColors.systemBackground
            border.color: SystemColors.border
        }

        // The popup's only child: it sizes the popup as a contentItem would, and may hold ids,
        // which a deferred contentItem may not.
        ColumnLayout {
            anchors.fill: parent
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                // Room on a phone's sheet for the title beside the longest month.
                spacing: 0

                // The title gives way first on a narrow sheet.
                Label {
                    objectName: "date_picker_title"
                    text: root.title
                    font.pixelSize: 15
                    opacity: 0.6
                    elide: Text.ElideRight
                    Layout.leftMargin: 8
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                }
                ToolButton {
                    objectName: "date_picker_previous_month"
                    Layout.preferredWidth: 40
                    text: "‹"
                    font.pixelSize: 22
                    Accessible.name: "Previous Month"
                    onClicked: {
                        if (popover.shownMonth === 0) {
                            popover.shownMonth = 11
                            popover.shownYear -= 1
                        } else {
                            popover.shownMonth -= 1
                        }
                    }
                }
                ToolButton {
                    objectName: "date_picker_month"
                    text: Qt.locale().standaloneMonthName(popover.shownMonth) + " " + popover.shownYear
                          + (popover.choosingMonth ? " ▴" : " ▾")
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    leftPadding: 4
                    rightPadding: 4
                    Accessible.name: "Choose Month and Year"
                    onClicked: popover.choosingMonth = !popover.choosingMonth
                }
                ToolButton {
                    objectName: "date_picker_next_month"
                    Layout.preferredWidth: 40
                    text: "›"
                    font.pixelSize: 22
                    Accessible.name: "Next Month"
                    onClicked: {
                        if (popover.shownMonth === 11) {
                            popover.shownMonth = 0
                            popover.shownYear += 1
                        } else {
                            popover.shownMonth += 1
                        }
                    }
                }
            }

            // Month and year, on two wheels, made when shown so that they start sized.
            MonthYearChooser {
                Layout.fillWidth: true
                Layout.fillHeight: true
                active: popover.choosingMonth
                visible: active
                month: popover.shownMonth
                year: popover.shownYear
                onChosen: (month, year) => {
                    if (popover.choosingMonth)
                        popover.showMonth(month, year)
                }
                // Return on a wheel: back to the days, with the keyboard.
                onDone: {
                    popover.choosingMonth = false
                    days.forceActiveFocus()
                }
            }

            DayOfWeekRow {
                visible: !popover.choosingMonth
                Layout.fillWidth: true
                delegate: Label {
                    required property string shortName
                    text: shortName
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 12
                    opacity: 0.5
                }
            }

            CalendarMonthGrid {
                id: days
                objectName: "date_picker_grid"
                visible: !popover.choosingMonth
                Layout.fillWidth: true
                Layout.fillHeight: true
                month: popover.shownMonth
                year: popover.shownYear
                selectedDate: root.shownDate
                onDayPicked: (year, month, day) => {
                    root.picked(year, month, day)
                    popover.close()
                }
                onMonthLeft: (month, year) => popover.showMonth(month, year)
            }
        }
    }
}
