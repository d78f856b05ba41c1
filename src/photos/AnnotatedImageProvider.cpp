/*
 * Serves annotated photographs to QML without blocking the UI thread. requestImageResponse reads
 * the photograph's file name and thumbnail address out of the id, works out the pixel size, and
 * queues drawAnnotated on the provider's own two-thread pool through a PooledImageResponse.
 * drawAnnotated paints the stored drawing over the photograph and falls back to the thumbnail.
 * urlFor builds the ids that requestImageResponse takes apart, and installIn registers one
 * provider per engine.
 */
#include "photos/AnnotatedImageProvider.h"

#include "foundation/Logging.h"
#include "foundation/files/FileUtility.h"
#include "photos/AnnotatedRendering.h"
#include "platform/ui/PooledImageResponse.h"

#include <QFile>
#include <QQmlEngine>
#include <QUrlQuery>

#include <cmath>

namespace plumbrook {

namespace {

/** The photograph with its drawing at `dimension`; its thumbnail when there is no drawing to draw. */
QImage drawAnnotated(const QString &photoPath, const QString &annotationPath, const QString &thumbnailPath, int dimension)
{
    // The picture stays null if the annotation file does not open or read, or if the drawing or
    // the photograph does not load; each of these cases falls through to the thumbnail below.
    QImage picture;
    QFile file(annotationPath);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray drawing = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            if (std::optional<QImage> annotated = annotatedPhotograph(photoPath, drawing, dimension))
                picture = std::move(*annotated);
        }
    }
    // The thumbnail path is empty when the thumb address is not a local file, and then the result
    // stays a null image.
    if (picture.isNull() && !thumbnailPath.isEmpty()) {
        qCInfo(lcImages) << "No drawing of" << photoPath << "to draw; its thumbnail is shown";
        picture = QImage(thumbnailPath);
    }
    return picture;
}

} // namespace

AnnotatedImageProvider::AnnotatedImageProvider(const FileUtility &files)
    : m_files(files)
{
    m_pool.setObjectName(QStringLiteral("AnnotatedImageProvider"));
    m_pool.setMaxThreadCount(2);
}

AnnotatedImageProvider::~AnnotatedImageProvider()
{
    // Blocks until queued and running drawings have finished, before the pool they run on is
    // destroyed.
    m_pool.waitForDone();
}

QQuickImageResponse *AnnotatedImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    // The text before '?' is the photograph's file name, percent-decoded. A name that is not a
    // plain file name is refused before any path is built from it.
    const QString fileName = QUrl::fromPercentEncoding(id.section(QLatin1Char('?'), 0, 0).toUtf8());
    if (!FileUtility::isPlainFileName(fileName))
        return new PooledImageResponse(QStringLiteral("Not a photograph: ") + fileName);
    const QUrl thumbnail(QUrlQuery(id.section(QLatin1Char('?'), 1)).queryItemValue(QStringLiteral("thumb"), QUrl::FullyDecoded));
    // As large as asked; without a size, as large as a picture drawn at the least scale.
    const int asked = std::max(requestedSize.width(), requestedSize.height());
    // Example: a 1600×900 request gives 1600, and a request with no size gives lround(720 × 2.0) =
    // 1440.
    const int dimension = asked > 0 ? asked : int(std::lround(annotatedImageDimension * minimumPictureScale));
    // The job captures the paths and the size by value, not the provider, so once queued it needs
    // nothing from this object.
    return new PooledImageResponse(
        m_pool,
        [photo = m_files.documentPath(FileUtility::imagesFolder, fileName),
         annotation = m_files.annotationPath(FileUtility::baseName(fileName)),
         thumb = thumbnail.isLocalFile() ? thumbnail.toLocalFile() : QString(), dimension] {
            return drawAnnotated(photo, annotation, thumb, dimension);
        },
        QStringLiteral("The picture could not be drawn"));
}

QString AnnotatedImageProvider::urlFor(const QString &fileName, const QUrl &thumbnail)
{
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(QLatin1String(providerId));
    url.setPath(QLatin1Char('/') + fileName);
    // The thumbnail's "v" comes with it: a new drawing is a new address, drawn anew.
    QUrlQuery query;
    // The whole thumbnail address is percent-encoded, so its own '?', '&' and '=' stay inside the
    // thumb value; requestImageResponse reads it back with FullyDecoded.
    query.addQueryItem(QStringLiteral("thumb"), QString::fromUtf8(QUrl::toPercentEncoding(thumbnail.toString(QUrl::FullyEncoded))));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

void AnnotatedImageProvider::installIn(QQmlEngine &engine, const FileUtility &files)
{
    // A provider is added only when the engine has none under this id, and the engine then owns
    // it.
    if (!engine.imageProvider(QLatin1String(providerId)))
        engine.addImageProvider(QLatin1String(providerId), new AnnotatedImageProvider(files));
}

} // namespace plumbrook

