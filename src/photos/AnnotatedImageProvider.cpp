#include "photos/AnnotatedImageProvider.h"

#include "foundation/Logging.h"
#include "foundation/files/FileUtility.h"
#include "photos/AnnotatedRendering.h"

#include <QFile>
#include <QQmlEngine>
#include <QRunnable>
#include <QUrlQuery>

#include <cmath>

namespace plumbrook {

namespace {

/** The picture of one request, drawn on the provider's pool; it tells its response by a queued signal. */
class AnnotatedPictureJob : public QObject, public QRunnable
{
    Q_OBJECT

public:
    AnnotatedPictureJob(QString photoPath, QString annotationPath, QString thumbnailPath, int dimension)
        : m_photoPath(std::move(photoPath))
        , m_annotationPath(std::move(annotationPath))
        , m_thumbnailPath(std::move(thumbnailPath))
        , m_dimension(dimension)
    {
    }

    void run() override
    {
        QImage picture;
        QFile file(m_annotationPath);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray drawing = file.readAll();
            if (file.error() == QFileDevice::NoError) {
                if (std::optional<QImage> annotated = annotatedPhotograph(m_photoPath, drawing, m_dimension))
                    picture = std::move(*annotated);
            }
        }
        if (picture.isNull() && !m_thumbnailPath.isEmpty()) {
            qCInfo(lcImages) << "No drawing of" << m_photoPath << "to draw; its thumbnail is shown";
            picture = QImage(m_thumbnailPath);
        }
        Q_EMIT done(picture);
    }

Q_SIGNALS:
    void done(const QImage &picture);

private:
    QString m_photoPath;
    QString m_annotationPath;
    QString m_thumbnailPath;
    int m_dimension;
};

class AnnotatedPictureResponse : public QQuickImageResponse
{
    Q_OBJECT

public:
    /** Answers at once with `error` when it is not empty, else once `job` is done on `pool`. */
    AnnotatedPictureResponse(AnnotatedPictureJob *job, QThreadPool &pool, const QString &error = {})
        : m_error(error)
    {
        if (!job) {
            QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
            return;
        }
        // Queued into this response's thread; a response given up meanwhile hears nothing.
        connect(job, &AnnotatedPictureJob::done, this, [this](const QImage &picture) {
            m_picture = picture;
            if (m_picture.isNull())
                m_error = QStringLiteral("The picture could not be drawn");
            Q_EMIT finished();
        });
        pool.start(job);
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return m_picture.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_picture);
    }
    QString errorString() const override { return m_error; }

private:
    QImage m_picture;
    QString m_error;
};

} // namespace

AnnotatedImageProvider::AnnotatedImageProvider(const FileUtility &files)
    : m_files(files)
{
    m_pool.setObjectName(QStringLiteral("AnnotatedImageProvider"));
    m_pool.setMaxThreadCount(2);
}

AnnotatedImageProvider::~AnnotatedImageProvider()
{
    m_pool.waitForDone();
}

QQuickImageResponse *AnnotatedImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    const QString fileName = QUrl::fromPercentEncoding(id.section(QLatin1Char('?'), 0, 0).toUtf8());
    if (!FileUtility::isPlainFileName(fileName))
        return new AnnotatedPictureResponse(nullptr, m_pool, QStringLiteral("Not a photograph: ") + fileName);
    const QUrl thumbnail(QUrlQuery(id.section(QLatin1Char('?'), 1)).queryItemValue(QStringLiteral("thumb"), QUrl::FullyDecoded));
    // As large as asked; without a size, as large as a picture drawn at the least scale.
    const int asked = std::max(requestedSize.width(), requestedSize.height());
    const int dimension = asked > 0 ? asked : int(std::lround(annotatedImageDimension * minimumPictureScale));
    auto *job = new AnnotatedPictureJob(m_files.documentPath(FileUtility::imagesFolder, fileName),
                                        m_files.annotationPath(FileUtility::baseName(fileName)),
                                        thumbnail.isLocalFile() ? thumbnail.toLocalFile() : QString(), dimension);
    return new AnnotatedPictureResponse(job, m_pool);
}

QString AnnotatedImageProvider::urlFor(const QString &fileName, const QUrl &thumbnail)
{
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(QLatin1String(providerId));
    url.setPath(QLatin1Char('/') + fileName);
    // The thumbnail's "v" comes with it: a new drawing is a new address, drawn anew.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("thumb"), QString::fromUtf8(QUrl::toPercentEncoding(thumbnail.toString(QUrl::FullyEncoded))));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

void AnnotatedImageProvider::installIn(QQmlEngine &engine, const FileUtility &files)
{
    if (!engine.imageProvider(QLatin1String(providerId)))
        engine.addImageProvider(QLatin1String(providerId), new AnnotatedImageProvider(files));
}

} // namespace plumbrook

#include "AnnotatedImageProvider.moc"
