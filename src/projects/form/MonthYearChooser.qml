import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Plumbrook.Projects

// The date picker's month and year on two wheels, made each time the chooser becomes active so
// that they start sized and at the month shown. Turning a wheel emits chosen(month, year), the
// month from 0.
Loader {
    id: root

    property int month
    property int year
    readonly property int firstYear: 1900

    signal chosen(int month, int year)

    sourceComponent: RowLayout {
        id: wheels

        // The wheels' loader: their month, year and where they report a turn.
        readonly property MonthYearChooser chooser: parent as MonthYearChooser

        objectName: "date_picker_month_chooser"

        Tumbler {
            objectName: "date_picker_month_wheel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: 12
            visibleItemCount: 5
            currentIndex: wheels.chooser.month
            delegate: Label {
                required property int index
                text: Qt.locale().standaloneMonthName(index)
                font.pixelSize: 17
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (Tumbler.tumbler.visibleItemCount / 2)
            }
            onCurrentIndexChanged: wheels.chooser.chosen(currentIndex, wheels.chooser.year)
        }

        Tumbler {
            objectName: "date_picker_year_wheel"
            Layout.preferredWidth: 100
            Layout.fillHeight: true
            // The years themselves, so that each label shows its own.
            model: Array.from({ length: 301 }, (_, i) => wheels.chooser.firstYear + i)
            visibleItemCount: 5
            wrap: false
            currentIndex: wheels.chooser.year - wheels.chooser.firstYear
            delegate: Label {
                // The wheel finds its delegates by index.
                required property int index
                required property int modelData
                text: modelData
                font.pixelSize: 17
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (Tumbler.tumbler.visibleItemCount / 2)
            }
            onCurrentIndexChanged: wheels.chooser.chosen(wheels.chooser.month, wheels.chooser.firstYear + currentIndex)
        }
    }
}
