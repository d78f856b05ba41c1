#pragma once

#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace plumbrook {

/** The names of the notifications that cross subsystems, each declared once. */
namespace Notifications {
/** Object: AlertToastData. The root view shows it as a toast. */
inline constexpr QLatin1String showToast("showToast");
/** Object: ImageListItemModel of a photograph whose annotation was just written or deleted. */
inline constexpr QLatin1String imageAnnotationUpdated("ImageAnnotationUpdated");
/** Object: ImageListItemModel carrying the new thumbnail location (or none). */
inline constexpr QLatin1String onThumbnailUpdated("OnThumbnailUpdated");
/** No object. A restore replaced the store's content: lists fetch again. */
inline constexpr QLatin1String persistentStoreReplaced("PersistentStoreReplaced");
} // namespace Notifications

/**
 * The process-wide bus of named notifications, each carrying one object (any QVariant).
 *
 * Delivery is always queued to the receiver's thread and runs on a later turn of its event loop,
 * whichever thread posted. A receiver that is destroyed is disconnected and never called, also
 * for notifications already on their way.
 */
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariant &object)>;

    /** A centre of its own; the app's is defaultCenter(), which only the app's wiring reaches for. */
    NotificationCenter() = default;

    static NotificationCenter &defaultCenter();

    /** Calls `handler` in `receiver`'s thread for each notification named `name`. */
    QMetaObject::Connection observe(const QString &name, QObject *receiver, Handler handler);

    /** Posts from any thread. */
    void post(const QString &name, const QVariant &object = QVariant());

    template <typename T>
    void post(const QString &name, const T &object)
    {
        post(name, QVariant::fromValue(object));
    }

Q_SIGNALS:
    void posted(const QString &name, const QVariant &object);
};

} // namespace plumbrook
