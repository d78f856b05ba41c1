#pragma once

#include <QElapsedTimer>

class QQuickWindow;

namespace plumbrook {

/**
 * For the cold-start benchmark. With PLUMBROOK_EXIT_AFTER_FIRST_FRAME set, prints when the
 * window's first frame was shown and when the first frame with the project list settled (its
 * fetch done) was shown, both in milliseconds since main(), then quits. Does nothing otherwise.
 */
void exitAfterFirstFrameIfAsked(QQuickWindow *window, const QElapsedTimer &sinceMain);

} // namespace plumbrook
