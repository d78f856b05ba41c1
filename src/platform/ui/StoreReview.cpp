/*
 * Keeps one process-wide controller and turns a review request for a window into a log line and
 * the reviewRequested signal.
 */
#include "platform/ui/StoreReview.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStoreReview, "plumbrook.ui.review")

namespace plumbrook {

StoreReviewController &StoreReviewController::shared()
{
    static StoreReviewController controller;
    return controller;
}

void StoreReviewController::requestReview(QWindow *scene)
{
    if (!scene)
        return;
    qCInfo(lcStoreReview) << "Store review requested";
    Q_EMIT reviewRequested(scene);
}

} // namespace plumbrook
