import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui

// Shows a toast over the content for two seconds; a tap dismisses it at once. Bind `toast` to a
// view model's toastMessage and clear it from `finished`, e.g.
//   AlertToastModifier { anchors.fill: parent; toast: viewModel.toastMessage; onFinished: viewModel.clearToast() }
Item {
    id: root

    // The toast to show: an alertToastData, or undefined for none.
    property var toast
    // Whether the overlay is presenting a toast.
    property bool show: false
    // How long a toast stays, in milliseconds; one with a line under its message stays long enough to read it.
    property int duration: 2000
    property int durationWithSubTitle: 5000
    // The toast has gone; the owner clears its bound value.
    signal finished()

    readonly property bool hasToast: toast !== undefined && toast !== null
    // What the overlay draws: the last toast stays while it hides; none gives an empty regular
    // banner that slides.
    property var displayed

    readonly property int displayMode: displayed ? displayed.displayeMode : ToastStyle.BannerSlide
    readonly property int kind: displayed ? displayed.type : ToastStyle.Regular

    z: 1000

    // A new value is waiting to be applied; the old toast's completion must not clear it.
    property bool pending: false

    // The owner's value changed: present or hide on the next turn.
    onToastChanged: {
        root.pending = true
        applyLater.restart()
    }

    function applyToast() {
        root.pending = false
        if (root.hasToast) {
            root.displayed = root.toast
            root.show = true
            hideTimer.restart()
        } else {
            root.show = false
        }
    }

    // The toast has gone: tell the owner, unless it has already set the next one.
    function complete() {
        if (!root.pending && !root.show)
            root.finished()
    }

    // The kind's symbol; none for regular and loading toasts.
    function symbol() {
        switch (root.kind) {
        case ToastStyle.Complete:
            return "checkmark.circle.fill"
        case ToastStyle.Error:
            return "xmark.circle.fill"
        case ToastStyle.SystemImage:
        case ToastStyle.Image:
            return root.displayed ? root.displayed.imageName : ""
        default:
            return ""
        }
    }

    Timer {
        id: hideTimer
        interval: root.displayed && root.displayed.subTitle !== "" ? root.durationWithSubTitle : root.duration
        onTriggered: root.show = false
    }

    // The next turns of the event loop, where the toast is applied and completion reported.
    Timer {
        id: applyLater
        interval: 0
        onTriggered: root.applyToast()
    }

    Timer {
        id: completeLater
        interval: 0
        onTriggered: root.complete()
    }

    Rectangle {
        id: banner

        readonly property bool centred: root.displayMode === ToastStyle.Alert
        readonly property real restingY: centred ? (root.height - height) / 2 : 12
        property bool wasShown: false

        objectName: "toastBanner"
        width: Math.min(root.width - 32, row.implicitWidth + 40)
        height: row.implicitHeight + (centred ? 40 : 24)
        x: (root.width - width) / 2
        y: root.show || root.displayMode !== ToastStyle.BannerSlide ? restingY : -height - 12
        radius: centred ? 16 : height / 2
        color: SystemColors.systemBackground
        border.color: SystemColors.border
        opacity: root.show ? 1 : 0
        scale: root.show || root.displayMode !== ToastStyle.BannerPop ? 1 : 0.8
        visible: opacity > 0

        Behavior on y { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutBack } }
        Behavior on opacity { NumberAnimation { duration: 200 } }

        onOpacityChanged: {
            if (opacity === 1)
                wasShown = true
            if (opacity === 0 && wasShown) {
                wasShown = false
                completeLater.restart()
            }
        }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8

            BusyIndicator {
                visible: root.kind === ToastStyle.Loading
                running: visible
                width: 24
                height: 24
            }

            SystemImage {
                id: icon
                objectName: "toastIcon"
                visible: name !== ""
                name: root.symbol()
                size: 22
                color: root.displayed && root.displayed.color.a > 0 ? root.displayed.color : SystemColors.secondaryLabel
                anchors.verticalCenter: parent.verticalCenter
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Label {
                    id: message
                    objectName: "toastMessage"
                    text: root.displayed ? root.displayed.message : ""
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: SystemColors.label
                    wrapMode: Text.Wrap
                    // The text's one-line width, measured apart: a wrapped label's own implicit
                    // width follows its width, and would loop.
                    width: Math.min(Math.ceil(messageWidth.advanceWidth) + 1, root.width - 100)

                    TextMetrics {
                        id: messageWidth
                        font: message.font
                        text: message.text
                    }
                }

                Label {
                    id: subTitle
                    objectName: "toastSubTitle"
                    visible: text !== ""
                    text: root.displayed ? root.displayed.subTitle : ""
                    font.pixelSize: 13
                    color: SystemColors.secondaryLabel
                    wrapMode: Text.Wrap
                    width: Math.min(Math.ceil(subTitleWidth.advanceWidth) + 1, root.width - 100)

                    TextMetrics {
                        id: subTitleWidth
                        font: subTitle.font
                        text: subTitle.text
                    }
                }
            }
        }

        TapHandler {
            onTapped: root.show = false
        }
    }
}
