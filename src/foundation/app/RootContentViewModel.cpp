/*
 * Holds the root view's state. The constructor subscribes to toast notifications and passes each
 * optional toast to setToastMessage. rootAppeared acts only on its first call: it schedules the
 * launch cleanup for a later event-loop turn, keeps its future, logs a failure, and announces the
 * start.
 */
#include "foundation/app/RootContentViewModel.h"

#include "foundation/Logging.h"
#include "foundation/ui/FutureHelpers.h"
#include "foundation/ui/AppNotifications.h"
#include "foundation/wiring/AppContainer.h"

#include <QTimer>

namespace plumbrook {

RootContentViewModel::RootContentViewModel(QObject *parent)
    : RootContentViewModel(AppContainer::shared().notificationCenter(), parent)
{
}

RootContentViewModel::RootContentViewModel(NotificationCenter &center, QObject *parent)
    : BaseViewModel(parent)
{
    observeShowToast(center, this, [this](const std::optional<AlertToastData> &toast) { setToastMessage(toast); });
}

void RootContentViewModel::rootAppeared()
{
    // m_appeared makes later calls do nothing, so the cleanup starts at most once.
    if (m_appeared)
        return;
    m_appeared = true;
    // A zero-delay single shot with this as context runs on a later event-loop turn, and is
    // dropped if this object is gone first.
    QTimer::singleShot(0, this, [this] {
        // The shared worker: the same object the application holds.
        auto worker = AppContainer::shared().resourceCleanupWorker();
        m_launchCleanup = worker->cleanupObsoleteResources();
        // Heard with a watcher on this thread: the pool finishes the future.
        whenFinished(*m_launchCleanup, this, [worker](const TaskResult<CleanupStatistics> &result) {
            // A failure is only logged, at debug level; nothing is shown to the user.
            if (!result)
                qCDebug(lcCleanup) << "Launch cleanup failed:" << result.error().messageOr(QString());
        });
        // Emitted after m_launchCleanup is set, so a listener can already read launchCleanup().
        Q_EMIT launchCleanupStarted();
    });
}

} // namespace plumbrook
