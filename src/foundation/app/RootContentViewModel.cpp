#include "foundation/app/RootContentViewModel.h"

#include "foundation/Logging.h"
#include "foundation/wiring/AppContainer.h"
#include "platform/notifications/NotificationCenter.h"

#include <QTimer>

namespace plumbrook {

RootContentViewModel::RootContentViewModel(QObject *parent)
    : BaseViewModel(parent)
{
    NotificationCenter::defaultCenter().observe(Notifications::showToast, this, [this](const QVariant &object) {
        if (object.metaType() == QMetaType::fromType<AlertToastData>())
            setToastMessage(object.value<AlertToastData>());
        else
            setToastMessage(std::nullopt);
    });
}

void RootContentViewModel::rootAppeared()
{
    if (m_appeared)
        return;
    m_appeared = true;
    QTimer::singleShot(0, this, [this] {
        // The shared worker: the same object the application holds.
        auto worker = AppContainer::shared().resourceCleanupWorker();
        m_launchCleanup = worker->cleanupObsoleteResources();
        m_launchCleanup->then([worker](const TaskResult<CleanupStatistics> &result) {
            if (!result)
                qCDebug(lcCleanup) << "Launch cleanup failed:" << result.error().messageOr(QString());
        });
        Q_EMIT launchCleanupStarted();
    });
}

} // namespace plumbrook
