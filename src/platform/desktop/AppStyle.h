#pragma once

namespace plumbrook {

/**
 * The app's look and the desktop's conventions, for the whole process: the Material style,
 * buttons that the keyboard presses with a visible focus ring (ButtonKeyboard), and the Qt
 * Widgets file dialogs fitted to the window that opened them (FileDialogFit). Call once the
 * application object exists and before the first QML engine loads controls; later calls do
 * nothing more.
 */
void applyAppStyle();

} // namespace plumbrook
