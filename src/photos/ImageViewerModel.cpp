#include "photos/ImageViewerModel.h"

#include "foundation/ui/AppNotifications.h"
#include "foundation/wiring/AppContainer.h"
#include "foundation/wiring/Logger.h"

#include <QTimer>

#include <cmath>

namespace plumbrook {

void ImageViewerRemoteModel::setImageURL(const QString &url)
{
    if (url == m_imageURL)
        return;
    m_imageURL = url;
    Q_EMIT imageURLChanged();
}

QUrl ImageViewerRemoteModel::sourceFor(const QString &imageURL)
{
    if (imageURL.isEmpty())
        return {};
    const QUrl url(imageURL, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
        return url;
    return placeholderUrl;
}

bool ImageViewerRemoteModel::isFling(QPointF offset, QPointF predicted)
{
    if (std::abs(offset.x()) + std::abs(offset.y()) > 570)
        return true;
    // 0 ÷ 0 is no number and fails; x ÷ 0 is infinite and passes.
    const double vertical = predicted.y() / offset.y();
    if (std::abs(vertical) > 3)
        return true;
    const double horizontal = predicted.x() / offset.x();
    return std::abs(horizontal) > 3;
}

FullScreenImageViewerModel::FullScreenImageViewerModel(QObject *parent)
    : FullScreenImageViewerModel(AppContainer::shared().notificationCenter(), parent)
{
}

FullScreenImageViewerModel::FullScreenImageViewerModel(NotificationCenter &center, QObject *parent)
    : QObject(parent)
{
    observeThumbnailUpdated(center, this, [this](const ImageListItemModel &record) {
        // Taken on a later turn of the event loop, as the screen does.
        QTimer::singleShot(0, this, [this, record] { thumbnailUpdated(record); });
    });
}

void FullScreenImageViewerModel::setImageModel(const QVariant &record)
{
    setImageModel(record.value<ImageListItemModel>());
}

void FullScreenImageViewerModel::setImageModel(const ImageListItemModel &record)
{
    if (record == m_imageModel)
        return;
    m_imageModel = record;
    Q_EMIT imageModelChanged();
}

QString FullScreenImageViewerModel::imageURL() const
{
    if (m_imageModel.thumbLocation)
        return m_imageModel.thumbLocation->toString(QUrl::FullyEncoded);
    if (m_imageModel.location)
        return m_imageModel.location->toString(QUrl::FullyEncoded);
    return {};
}

void FullScreenImageViewerModel::logDrawTapped()
{
    Logger::logEvent(QStringLiteral("CLICK_FULLSCREENIMAGEVIEWER_DRAW"));
}

void FullScreenImageViewerModel::thumbnailUpdated(const ImageListItemModel &received)
{
    if (received.id != m_imageModel.id)
        return;
    ImageListItemModel copy = m_imageModel;
    copy.thumbLocation = received.thumbLocation;
    setImageModel(copy);
}

} // namespace plumbrook
