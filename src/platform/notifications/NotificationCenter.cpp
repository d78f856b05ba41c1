/*
 * Carries named notifications over a single Qt signal: post() emits posted with a name and a
 * QVariant, and each observe() connects a queued lambda that checks the name before calling its
 * handler.
 */
#include "platform/notifications/NotificationCenter.h"

#include "platform/Logging.h"

namespace plumbrook {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

QMetaObject::Connection NotificationCenter::observe(const QString &name, QObject *receiver, Handler handler)
{
    Q_ASSERT(receiver);
    // Every observer receives every post and drops other names; the returned connection lets a
    // caller stop observing early.
    return connect(
        this, &NotificationCenter::posted, receiver,
        [name, handler = std::move(handler)](const QString &postedName, const QVariant &object) {
            if (postedName == name)
                handler(object);
        },
        Qt::QueuedConnection);
}

void NotificationCenter::post(const QString &name, const QVariant &object)
{
    qCDebug(lcNotifications) << "post" << name << object.typeName();
    Q_EMIT posted(name, object);
}

} // namespace plumbrook
