import QtQuick
import Plumbrook.Settings

// The settings page the project list opens.
SettingsView {
}
