import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Templates as T
import Plumbrook.Ui

// A page's inline navigation bar: the back arrow when the page is not the
// stack's first, then the leading items, the title, and trailing items (the
// bar's children).
ToolBar {
    id: root

    property string title
    default property alias trailing: trailingRow.data
    property alias leading: leadingRow.data
    // The page this bar belongs to; the header's parent by default.
    property Item page: parent
    readonly property T.StackView stackView: page ? page.StackView.view : null
    readonly property bool canGoBack: stackView !== null && page.StackView.index > 0

    font.capitalization: Font.MixedCase
    // A light bar with a hairline, as the screens' backgrounds are light.
    Material.foreground: SystemColors.label
    background: Rectangle {
        implicitHeight: 48
        color: SystemColors.barBackground

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: SystemColors.separator
        }
    }

    // The title is centred while both sides can keep the same width; on a narrow bar each side
    // takes only what it needs, so the title keeps its words.
    readonly property real sideWidth: Math.max(leadingItems.implicitWidth, trailingRow.implicitWidth)
    readonly property bool centredTitle: width - 2 * sideWidth >= titleLabel.implicitWidth

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.preferredWidth: root.centredTitle ? root.sideWidth : leadingItems.implicitWidth
            Layout.fillHeight: true

            Row {
                id: leadingItems
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                BackButton {
                    id: backButton
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.canGoBack
                    onClicked: {
                        if (root.stackView && root.stackView.currentItem === root.page)
                            root.stackView.pop()
                    }
                }

                Row {
                    id: leadingRow
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                }
            }
        }

        Label {
            id: titleLabel
            objectName: "navigation_title"
            text: root.title
            elide: Text.ElideRight
            font.bold: true
            font.pixelSize: 17
            // Shrinks a little before it is cut.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }

        Item {
            Layout.preferredWidth: root.centredTitle ? root.sideWidth : trailingRow.implicitWidth
            Layout.fillHeight: true

            Row {
                id: trailingRow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
            }
        }
    }
}
