import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: root
    width: 390
    height: 844
    visible: true
    title: "Plumbrook"
}
