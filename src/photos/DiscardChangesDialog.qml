import QtQuick
import Plumbrook.Ui

// Asked when Escape would leave the annotation editor with changes not saved: "Keep Editing"
// is the default (Enter, Escape, a tap outside), "Discard" leaves without saving.
DestructiveAlert {
    signal discardConfirmed()

    objectName: "editor_discard_alert"
    title: "Discard Changes?"
    message: "The changes to this drawing are not saved."
    keepText: "Keep Editing"
    confirmText: "Discard"
    namePrefix: "editor_discard"
    keepName: "keep"
    confirmName: "discard"

    onConfirmed: discardConfirmed()
}
