#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace plumbrook {

/**
 * Stand-in for the platform's store review prompt. There is no app store here: a request is
 * logged and announced through `reviewRequested`, which is all callers may rely on. UI thread.
 */
class StoreReviewController : public QObject
{
    Q_OBJECT

public:
    StoreReviewController() = default;

    /** The app's controller; only the app's wiring reaches for it. */
    static StoreReviewController &shared();

    /** Asks for a review prompt in `scene`; nothing happens without a scene. */
    void requestReview(QWindow *scene);

Q_SIGNALS:
    void reviewRequested(QWindow *scene);
};

} // namespace plumbrook
