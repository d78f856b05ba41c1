import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Plumbrook.Foundation

// A screen of the navigation stack: a bar with its title and, on every pushed screen, a generic
// "Back" button. Put actions in `trailing`.
Page {
    id: root

    // Items at the trailing end of the bar.
    property alias trailing: trailingRow.data
    readonly property bool canGoBack: root.StackView.view !== null && root.StackView.index > 0

    background: Rectangle {
        color: NamedColors.windowBackground
    }

    header: ToolBar {
        Material.background: NamedColors.windowBackground
        Material.foreground: "#1C1C1E"
        Material.elevation: 0

        ToolButton {
            id: backButton
            objectName: "backButton"
            visible: root.canGoBack
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Back"
            onClicked: root.StackView.view.pop()

            contentItem: Row {
                spacing: 0
                Text {
                    text: "\ue5cb"
                    font.family: "Material Icons"
                    font.pixelSize: 28
                    color: NamedColors.accentColor
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    objectName: "backLabel"
                    text: "Back"
                    color: NamedColors.accentColor
                    font.pixelSize: 17
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        Label {
            objectName: "pageTitle"
            text: root.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
            elide: Label.ElideRight
            horizontalAlignment: Qt.AlignHCenter
            anchors.centerIn: parent
            width: Math.max(0, parent.width - 2 * Math.max(backButton.width, trailingRow.width) - 16)
        }

        Row {
            id: trailingRow
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
        }
    }
}
