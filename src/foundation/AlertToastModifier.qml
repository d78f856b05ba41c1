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
    property alias toast: presenter.toast
    // Whether the overlay is presenting a toast.
    readonly property alias show: presenter.show
    // What the overlay draws: the last toast stays while it hides; before any, an empty regular
    // banner that slides.
    readonly property alias displayed: presenter.displayed
    // The toast has gone; the owner clears its bound value.
    signal finished()

    readonly property int displayMode: presenter.displayMode
    readonly property int kind: presenter.kind

    z: 1000

    // The kind's symbol; none for regular and loading toasts.
    function symbol() {
        switch (root.kind) {
        case ToastStyle.Complete:
            return "checkmark.circle.fill"
        case ToastStyle.Error:
            return "xmark.circle.fill"
        case ToastStyle.SystemImage:
        case ToastStyle.Image:
            return presenter.displayed.imageName
        default:
            return ""
        }
    }

    ToastPresenter {
        id: presenter
        objectName: "toastPresenter"
        onFinished: root.finished()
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
                presenter.bannerHidden()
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
                color: presenter.displayed.color.a > 0 ? presenter.displayed.color : SystemColors.secondaryLabel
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
            onTapped: presenter.dismiss()
        }
    }
}
