import QtQuick
import QtQuick.Controls
import Plumbrook.Ui

// A rounded search field with a magnifying glass and the platform's "Search" prompt.
Rectangle {
    id: root

    property alias text: field.text
    signal textEdited()

    implicitHeight: 40
    radius: 10
    color: SystemColors.fill
    Accessible.role: Accessible.EditableText
    Accessible.name: "Search"

    SystemImage {
        id: glass
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        name: "magnifyingglass"
        size: 20
        color: SystemColors.systemGray
    }

    TextField {
        id: field
        objectName: "search_text"
        anchors.left: glass.right
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        placeholderText: "Search"
        background: null
        topPadding: 0
        bottomPadding: 0
        leftPadding: 6
        font.pixelSize: 17
        inputMethodHints: Qt.ImhNoPredictiveText
        onTextEdited: root.textEdited()
        // Escape empties the field first, before the window's Escape (close, go back) sees it.
        Keys.onShortcutOverride: (event) => event.accepted = event.key === Qt.Key_Escape && field.text.length > 0
        Keys.onEscapePressed: (event) => {
            event.accepted = field.text.length > 0
            if (event.accepted) {
                field.clear()
                root.textEdited()
            }
        }
    }

    SystemImage {
        id: clear
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: field.text.length > 0
        name: "xmark.circle.fill"
        size: 18
        color: SystemColors.systemGray

        TapHandler {
            onTapped: {
                field.clear()
                root.textEdited()
            }
        }
    }
}
