/*
 * Supplies the photo viewers' QML with picture sources and sizes. ImageViewerRemoteModel admits
 * only local files and annotated-provider URLs, falling back to a placeholder, and sizes pictures
 * from the screen and the device pixel ratio. FullScreenImageViewerModel holds one photograph
 * record and derives its plain and annotated URLs. It installs the annotated image provider when a
 * QML engine creates it, and takes a new thumbnail when an update for the same record arrives.
 */
#include "photos/ImageViewerModel.h"

#include "foundation/files/FileUtility.h"
#include "foundation/ui/AppNotifications.h"
#include "foundation/wiring/AppContainer.h"
#include "foundation/wiring/Logger.h"
#include "photos/AnnotatedImageProvider.h"
#include "photos/AnnotatedRendering.h"

#include <QQmlEngine>
#include <QTimer>

#include <algorithm>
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
    // Drawn here from the app's own files: no request leaves the device either.
    if (url.isValid() && url.scheme() == QLatin1String("image") && url.host() == QLatin1String(AnnotatedImageProvider::providerId))
        return url;
    // Any other URL, whether remote, malformed or of another scheme, gives placeholderUrl.
    return placeholderUrl;
}

namespace {

double usableRatio(qreal devicePixelRatio)
{
    return std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
}

} // namespace

bool ImageViewerRemoteModel::isDrawn() const
{
    return source().scheme() == QLatin1String("image");
}

int ImageViewerRemoteModel::pictureDimension(qreal width, qreal height, qreal devicePixelRatio)
{
    const double ratio = usableRatio(devicePixelRatio);
    // The longest side in device pixels, so 390×844 at ratio 3 gives 2532; a non-finite size
    // counts as 0, so the lower bound wins.
    const double screen = std::isfinite(width) && std::isfinite(height) ? std::max(width, height) * ratio : 0.0;
    const double least = annotatedImageDimension * std::max(minimumPictureScale, ratio);
    // A bound far above any screen, against a screen size that is no size.
    return int(std::lround(std::min(std::max(screen, least), 16384.0)));
}

qreal ImageViewerRemoteModel::pictureSourceDimension(qreal width, qreal height, qreal devicePixelRatio)
{
    // Dividing by the same sanitised ratio turns the device-pixel dimension back into logical
    // units.
    return pictureDimension(width, height, devicePixelRatio) / usableRatio(devicePixelRatio);
}

bool ImageViewerRemoteModel::isFling(QPointF offset, QPointF predicted)
{
    // A drag whose summed x and y distance exceeds 570 is a fling, whatever its speed.
    if (std::abs(offset.x()) + std::abs(offset.y()) > 570)
        return true;
    // 0 ÷ 0 is no number and fails; x ÷ 0 is infinite and passes.
    const double vertical = predicted.y() / offset.y();
    // A predicted end more than three times the offset on either axis also counts: an offset of 10
    // with a prediction of 40 gives 4.
    if (std::abs(vertical) > 3)
        return true;
    const double horizontal = predicted.x() / offset.x();
    return std::abs(horizontal) > 3;
}

FullScreenImageViewerModel::FullScreenImageViewerModel(QObject *parent)
    : FullScreenImageViewerModel(AppContainer::shared().notificationCenter(), AppContainer::shared().fileUtility(), parent)
{
}

FullScreenImageViewerModel::FullScreenImageViewerModel(NotificationCenter &center, const FileUtility &files, QObject *parent)
    : QObject(parent)
    , m_files(files)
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
    // The thumbnail takes precedence over the photograph; with neither, the URL is an empty
    // string.
    if (m_imageModel.thumbLocation)
        return m_imageModel.thumbLocation->toString(QUrl::FullyEncoded);
    if (m_imageModel.location)
        return m_imageModel.location->toString(QUrl::FullyEncoded);
    return {};
}

QString FullScreenImageViewerModel::pictureURL() const
{
    // Without both a thumbnail and a location, or when the location's file name is not plain, the
    // plain imageURL is used. Otherwise the annotated provider draws from the photograph's name
    // and its thumbnail.
    if (!m_imageModel.thumbLocation || !m_imageModel.location)
        return imageURL();
    const QString fileName = m_imageModel.location->fileName(QUrl::FullyDecoded);
    if (!FileUtility::isPlainFileName(fileName))
        return imageURL();
    return AnnotatedImageProvider::urlFor(fileName, *m_imageModel.thumbLocation);
}

void FullScreenImageViewerModel::classBegin()
{
    // Only a model created by a QML engine installs the provider; one built in C++ alone has no
    // engine and skips it.
    if (QQmlEngine *engine = qmlEngine(this))
        AnnotatedImageProvider::installIn(*engine, m_files);
}

void FullScreenImageViewerModel::logDrawTapped()
{
    Logger::logEvent(QStringLiteral("CLICK_FULLSCREENIMAGEVIEWER_DRAW"));
}

void FullScreenImageViewerModel::thumbnailUpdated(const ImageListItemModel &received)
{
    // Updates for other photographs are ignored. A match copies only the new thumbLocation, and
    // setImageModel emits only if that changed the record.
    if (received.id != m_imageModel.id)
        return;
    ImageListItemModel copy = m_imageModel;
    copy.thumbLocation = received.thumbLocation;
    setImageModel(copy);
}

} // namespace plumbrook
