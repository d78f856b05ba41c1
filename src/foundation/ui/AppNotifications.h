#pragma once

#include "foundation/records/ImageListItemModel.h"
#include "foundation/ui/AlertToastData.h"
#include "platform/notifications/NotificationCenter.h"

#include <functional>
#include <optional>

namespace plumbrook {

/**
 * Typed posting and observing of the app's notifications, under their names in Notifications, so
 * that no caller builds or unpacks the QVariant by hand. Delivery is the centre's: queued to the
 * receiver's thread.
 */

/** "showToast" with the toast the root view shows. */
void postShowToast(NotificationCenter &center, const AlertToastData &toast);
/** Each "showToast"; none when its object is not a toast (the root view then clears its toast). */
QMetaObject::Connection observeShowToast(NotificationCenter &center, QObject *receiver,
                                         std::function<void(const std::optional<AlertToastData> &toast)> handler);

/** "ImageAnnotationUpdated" with the photograph whose drawing was written or deleted. */
void postImageAnnotationUpdated(NotificationCenter &center, const ImageListItemModel &record);
/** Each "ImageAnnotationUpdated" that carries a photograph record. */
QMetaObject::Connection observeImageAnnotationUpdated(NotificationCenter &center, QObject *receiver,
                                                      std::function<void(const ImageListItemModel &record)> handler);

/** "OnThumbnailUpdated" with the record carrying the new thumbnail location (or none). */
void postThumbnailUpdated(NotificationCenter &center, const ImageListItemModel &record);
/** Each "OnThumbnailUpdated" that carries a photograph record. */
QMetaObject::Connection observeThumbnailUpdated(NotificationCenter &center, QObject *receiver,
                                                std::function<void(const ImageListItemModel &record)> handler);

} // namespace plumbrook
