import QtQuick
import Plumbrook.Ui

// An alert that asks before something is deleted: its title and message, a "Cancel" button and a
// red "Delete" button; Cancel is the default.
DestructiveAlert {
    signal deleteConfirmed()

    onConfirmed: deleteConfirmed()
}
