import QtQuick
import Plumbrook.Ui

// A system symbol by name ("trash", "camera.fill"), drawn from the icon font.
Text {
    id: root

    property string name
    property real size: 24

    width: size
    height: size
    color: SystemColors.symbol
    text: name.length > 0 ? SystemSymbols.glyph(name) : ""
    font.family: SystemSymbols.fontFamily
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
