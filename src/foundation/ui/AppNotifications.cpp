/*
 * Gives typed posting and observing for three named notifications on top of the centre's
 * QVariant-based post and observe. Posters wrap the record in the QVariant. Observers check its
 * exact meta type before unpacking. Toast observers are called with nullopt for any other payload,
 * while record observers go through observeRecords and skip mismatched payloads without calling
 * the handler.
 */
#include "foundation/ui/AppNotifications.h"

namespace plumbrook {

namespace {

template <typename T>
QMetaObject::Connection observeRecords(NotificationCenter &center, const QString &name, QObject *receiver,
                                       std::function<void(const T &)> handler)
{
    // The handler is moved into the closure that the centre keeps, so each connection owns its own
    // copy of it.
    return center.observe(name, receiver, [handler = std::move(handler)](const QVariant &object) {
        // An exact type match is required. An empty QVariant or a payload of another type never
        // reaches the handler, so the handler never sees a default-made record.
        if (object.metaType() == QMetaType::fromType<T>())
            handler(object.value<T>());
    });
}

} // namespace

void postShowToast(NotificationCenter &center, const AlertToastData &toast)
{
    center.post(Notifications::showToast, toast);
}

QMetaObject::Connection observeShowToast(NotificationCenter &center, QObject *receiver,
                                         std::function<void(const std::optional<AlertToastData> &toast)> handler)
{
    return center.observe(Notifications::showToast, receiver, [handler = std::move(handler)](const QVariant &object) {
        // Unlike observeRecords, a mismatch still calls the handler with nullopt. A post whose
        // object is empty or of another type therefore reaches the observer as "no toast".
        if (object.metaType() == QMetaType::fromType<AlertToastData>())
            handler(object.value<AlertToastData>());
        else
            handler(std::nullopt);
    });
}

void postImageAnnotationUpdated(NotificationCenter &center, const ImageListItemModel &record)
{
    center.post(Notifications::imageAnnotationUpdated, record);
}

QMetaObject::Connection observeImageAnnotationUpdated(NotificationCenter &center, QObject *receiver,
                                                      std::function<void(const ImageListItemModel &record)> handler)
{
    return observeRecords(center, Notifications::imageAnnotationUpdated, receiver, std::move(handler));
}

void postThumbnailUpdated(NotificationCenter &center, const ImageListItemModel &record)
{
    center.post(Notifications::onThumbnailUpdated, record);
}

QMetaObject::Connection observeThumbnailUpdated(NotificationCenter &center, QObject *receiver,
                                                std::function<void(const ImageListItemModel &record)> handler)
{
    return observeRecords(center, Notifications::onThumbnailUpdated, receiver, std::move(handler));
}

} // namespace plumbrook
