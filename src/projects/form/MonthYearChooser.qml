import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Projects

// The date picker's month and year on two wheels, made each time the chooser becomes active so
// that they start sized and at the month shown. Turning a wheel emits chosen(month, year), the
// month from 0. A wheel turns by a drag, a click on a month or year in view, the mouse wheel
// (one notch, one step) or the arrow keys; Return or Enter on a wheel emits done(), the month and
// year chosen.
Loader {
    id: root

    property int month
    property int year
    readonly property int firstYear: 1900

    signal chosen(int month, int year)
    signal done()

    component Wheel: Tumbler {
        id: wheel

        // The wheel's notches not yet turned into a step (a touchpad sends fractions of one).
        property real pendingDelta: 0

        function step(by) {
            const next = wheel.currentIndex + by
            wheel.currentIndex = wheel.wrap ? (next % wheel.count + wheel.count) % wheel.count
                                            : Math.max(0, Math.min(wheel.count - 1, next))
        }

        Layout.fillHeight: true
        visibleItemCount: 5
        // Tab reaches it, and a click gives it the arrows.
        focusPolicy: Qt.StrongFocus

        // The model holds the entries' texts.
        delegate: Component {
            Label {
                id: label

                // The wheel finds its delegates by index.
                required property int index
                required property var modelData

                text: String(modelData)
                font.pixelSize: 17
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (Tumbler.tumbler.visibleItemCount / 2)

                TapHandler {
                    onTapped: label.Tumbler.tumbler.currentIndex = label.index
                }
            }
        }

        // Marks the wheel the arrows turn.
        Rectangle {
            objectName: "date_picker_wheel_focus"
            anchors.fill: parent
            radius: 4
            color: "transparent"
            border.width: 2
            border.color: wheel.Material.accent
            visible: wheel.activeFocus
        }

        // Over the wheel, so that the wheel's own view, which would scroll freely, does not
        // see the mouse wheel; presses and drags go through to it.
        Item {
            anchors.fill: parent
            z: 1

            // The wheel's own view takes the press, so the wheel would not take the keyboard.
            TapHandler {
                gesturePolicy: TapHandler.DragThreshold
                onPressedChanged: if (pressed) wheel.forceActiveFocus(Qt.MouseFocusReason)
            }

            WheelHandler {
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                onWheel: (event) => {
                    // Turning the wheel away from the user shows what lies above: the earlier entry.
                    wheel.pendingDelta += event.angleDelta.y
                    const steps = Math.trunc(wheel.pendingDelta / 120)
                    if (steps !== 0) {
                        wheel.pendingDelta -= steps * 120
                        wheel.step(-steps)
                    }
                }
            }
        }
    }

    sourceComponent: RowLayout {
        id: wheels

        // The wheels' loader: their month, year and where they report a turn.
        readonly property MonthYearChooser chooser: parent as MonthYearChooser

        objectName: "date_picker_month_chooser"
        // From the wheel that has the keyboard.
        Keys.onReturnPressed: wheels.chooser.done()
        Keys.onEnterPressed: wheels.chooser.done()

        Wheel {
            objectName: "date_picker_month_wheel"
            Layout.fillWidth: true
            model: Array.from({ length: 12 }, (_, month) => Qt.locale().standaloneMonthName(month))
            currentIndex: wheels.chooser.month
            onCurrentIndexChanged: wheels.chooser.chosen(currentIndex, wheels.chooser.year)
        }

        Wheel {
            objectName: "date_picker_year_wheel"
            Layout.preferredWidth: 100
            // The years themselves, so that each label shows its own.
            model: Array.from({ length: 301 }, (_, i) => wheels.chooser.firstYear + i)
            wrap: false
            currentIndex: wheels.chooser.year - wheels.chooser.firstYear
            onCurrentIndexChanged: wheels.chooser.chosen(wheels.chooser.month, wheels.chooser.firstYear + currentIndex)
        }
    }
}
