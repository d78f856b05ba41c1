#pragma once

namespace plumbrook {

/**
 * The app's look and the desktop's conventions, for the whole process: the Material style and
 * buttons that the keyboard presses with a visible focus ring (ButtonKeyboard). Call once the
 * application object exists and before the first QML engine loads controls; later calls do
 * nothing more.
 */
void applyAppStyle();

} // namespace plumbrook
