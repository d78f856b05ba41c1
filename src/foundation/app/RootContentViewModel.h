#pragma once

#include "foundation/ui/BaseViewModel.h"
#include "foundation/ui/TaskResult.h"
#include "foundation/workers/ResourceCleanupWorker.h"

#include <QFuture>

#include <optional>

namespace plumbrook {

class NotificationCenter;

/**
 * The root view's state: the toast of the latest "showToast" notification (cleared by one that
 * carries anything else), and the launch cleanup, started once after the root is first shown.
 * UI thread only.
 */
class RootContentViewModel : public plumbrook::BaseViewModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    /** For QML: the app's notification centre, from the container. */
    explicit RootContentViewModel(QObject *parent = nullptr);
    explicit RootContentViewModel(NotificationCenter &center, QObject *parent = nullptr);

    /**
     * Called when the root view is first shown: schedules the launch cleanup on a later event-loop
     * turn (it then runs off the UI thread). Later calls do nothing.
     */
    Q_INVOKABLE void rootAppeared();

    /** The launch cleanup; none until it has started. */
    const std::optional<QFuture<TaskResult<CleanupStatistics>>> &launchCleanup() const { return m_launchCleanup; }

Q_SIGNALS:
    void launchCleanupStarted();

private:
    bool m_appeared = false;
    std::optional<QFuture<TaskResult<CleanupStatistics>>> m_launchCleanup;
};

} // namespace plumbrook
