#include "photos/ImageThumbGeneratorWorker.h"

#include "foundation/Logging.h"
#include "foundation/files/FileUtility.h"
#include "foundation/images/ImageProcessing.h"
#include "foundation/repositories/ImageEditingRepository.h"
#include "foundation/repositories/KeptChanges.h"
#include "foundation/store/ProjectListDataSource.h"
#include "foundation/ui/AppNotifications.h"
#include "foundation/wiring/AppContainer.h"
#include "platform/files/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>
#include <QUuid>
#include <QtConcurrent>

namespace plumbrook {

namespace {

constexpr double thumbnailQuality = 0.8;

QString fileNameOf(const ImageListItemModel &record)
{
    if (!record.location)
        return {};
    const QString name = QFileInfo(record.location->path()).fileName();
    return FileUtility::isPlainFileName(name) ? name : QString();
}

QString describe(const TaskResult<void> &result)
{
    return result ? QStringLiteral("success") : QStringLiteral("failure(%1)").arg(result.error().messageOr(QString()));
}

} // namespace

ImageThumbGeneratorWorker::ImageThumbGeneratorWorker(std::shared_ptr<ImageEditingRepository> imageEditorRepository,
                                                     std::shared_ptr<ProjectListDataSource> projectDataSource,
                                                     NotificationCenter &center, const FileUtility &files,
                                                     std::shared_ptr<Clock> clock, std::shared_ptr<KeptChanges> kept,
                                                     QObject *parent)
    : QObject(parent)
    , m_imageEditorRepository(std::move(imageEditorRepository))
    , m_projectDataSource(std::move(projectDataSource))
    , m_center(center)
    , m_files(files)
    , m_clock(std::move(clock))
    , m_kept(std::move(kept))
{
    m_retry = m_clock->makeTimer(this, [this] { retryRows(); });
    m_queue.setObjectName(QStringLiteral("ImageThumbGeneratorWorkerQueue"));
    // Every request is logged as received, also one whose object is no photograph record.
    m_center.observe(Notifications::imageAnnotationUpdated, this,
                     [this](const QVariant &object) { handleNotification(object); });
}

ImageThumbGeneratorWorker::~ImageThumbGeneratorWorker()
{
    waitForDone();
}

ImageThumbGeneratorWorker &ImageThumbGeneratorWorker::shared()
{
    // Never released: requests may still be running when the process ends.
    AppContainer &container = AppContainer::shared();
    static auto *worker = new ImageThumbGeneratorWorker(container.imageEditingRepository(),
                                                        container.projectListDataSource(),
                                                        container.notificationCenter(), container.fileUtility(),
                                                        Clock::system(), container.keptChanges());
    return *worker;
}

void ImageThumbGeneratorWorker::handleNotification(const QVariant &object)
{
    qCInfo(lcImages).noquote() << "Received thumbnail generation request";
    if (object.metaType() != QMetaType::fromType<ImageListItemModel>())
        return;
    qCInfo(lcImages).noquote() << "Generating thumnail ";
    generateThumbnail(object.value<ImageListItemModel>());
}

QFuture<void> ImageThumbGeneratorWorker::generateThumbnail(const ImageListItemModel &record)
{
    if (!record.id)
        return QtFuture::makeReadyFuture();
    const QString id = *record.id;
    const quint64 request = ++m_requests[id];
    m_owedRows.remove(id); // this request writes the row itself
    return enqueue(id, [this, record, request] { generateNow(record, request); });
}

QFuture<void> ImageThumbGeneratorWorker::enqueue(const QString &imageId, std::function<void()> job)
{
    QFuture<void> &tail = m_tails[imageId];
    if (!tail.isValid() || tail.isFinished()) {
        tail = QtConcurrent::run(&m_queue, std::move(job));
    } else {
        // After the image's earlier request, which was queued first: this job finds it running or
        // done, or runs it here. Waiting, not QFuture::then: Qt 6.4 can run a continuation twice when
        // it is attached while the pool finishes the future. Its exception skips this job, as before.
        tail = QtConcurrent::run(&m_queue, [previous = tail, job = std::move(job)]() mutable {
            previous.waitForFinished();
            job();
        });
    }
    return tail;
}

TaskResult<void> ImageThumbGeneratorWorker::recordRow(const QString &imageId, quint64 request,
                                                      const std::optional<QString> &thumbLocation)
{
    std::optional<TaskResult<void>> answer;
    try {
        QFuture<TaskResult<void>> stored = m_projectDataSource->updateThumbLocation(imageId, thumbLocation);
        stored.waitForFinished();
        if (!stored.isCanceled() && stored.resultCount() > 0)
            answer = stored.result();
    } catch (...) {
    }
    // A write that broke off (the store shut down, the work threw) may not have stored the row.
    const TaskResult<void> result = answer.value_or(
        TaskResult<void>::failure(GeneralError(QStringLiteral("The store did not answer"), GeneralError::Cause::StoreBusy)));
    if (!result && result.error().isTransient()) {
        // On disk at once, from here: the app may end before the main thread hears of it.
        if (m_kept)
            m_kept->keepThumbnail(imageId, thumbLocation);
        QMetaObject::invokeMethod(
            this, [this, imageId, row = OwedRow{request, thumbLocation}] { keepRow(imageId, row); }, Qt::QueuedConnection);
    } else if (m_kept) {
        // Stored, or the photograph is gone: requests of one photograph run in order, so this is its latest row.
        m_kept->forgetThumbnail(imageId);
    }
    return result;
}

void ImageThumbGeneratorWorker::adoptKeptRows(const QHash<QString, std::optional<QString>> &rows)
{
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (m_requests.value(it.key()) != 0)
            continue; // a request of this run writes the row
        if (it.value() && !QFileInfo::exists(m_files.documentPath(FileUtility::thumbFolder, *it.value()))) {
            qCWarning(lcImages) << "A kept thumbnail row names a file that is gone; dropped:" << *it.value();
            if (m_kept)
                m_kept->forgetThumbnail(it.key());
            continue;
        }
        m_owedRows.insert(it.key(), OwedRow{0, it.value()});
    }
    if (!m_owedRows.isEmpty())
        retryRows();
}

void ImageThumbGeneratorWorker::keepRow(const QString &imageId, const OwedRow &row)
{
    if (row.request != m_requests.value(imageId))
        return; // a newer request writes the row
    m_owedRows.insert(imageId, row);
    if (!m_retry->isActive())
        m_retry->start(retryDelay);
}

void ImageThumbGeneratorWorker::retryRows()
{
    const QHash<QString, OwedRow> owed = std::exchange(m_owedRows, {});
    for (auto it = owed.cbegin(); it != owed.cend(); ++it) {
        enqueue(it.key(), [this, imageId = it.key(), row = it.value()] {
            const TaskResult<void> result = recordRow(imageId, row.request, row.thumbLocation);
            qCInfo(lcImages).noquote() << QStringLiteral("Updating thumbnail field to db ") + describe(result);
        });
    }
}

void ImageThumbGeneratorWorker::generateNow(const ImageListItemModel &record, quint64 request)
{
    ImageListItemModel posted = record;
    posted.thumbLocation = std::nullopt;

    const std::optional<QImage> image = m_imageEditorRepository->annotatedImage(record);
    const std::optional<QString> file = image ? saveThumbnail(*image, record) : std::nullopt;
    if (file) {
        const TaskResult<void> result = recordRow(*record.id, request, QFileInfo(*file).fileName());
        QUrl url = QUrl::fromLocalFile(*file);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("v"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        url.setQuery(query);
        posted.thumbLocation = url;
        postThumbnailUpdated(posted);
        qCInfo(lcImages).noquote() << QStringLiteral("Updating thumbnail field to db ") + describe(result);
        return;
    }

    // No new thumbnail: the drawing is gone, unusable or could not be drawn. Clear the row and remove
    // the old thumbnail, so that a later load never brings back a drawing the file no longer holds.
    const QString name = fileNameOf(record);
    if (!name.isEmpty()) {
        const TaskResult<void> cleared = recordRow(*record.id, request, std::nullopt);
        if (!cleared)
            qCWarning(lcImages) << "Could not clear the thumbnail of" << *record.id << cleared.error().messageOr(QString());
        const QString path = m_files.documentPath(FileUtility::thumbFolder, name);
        if (const auto removed = FileUtility::removeItemIfExists(path); !removed)
            qCWarning(lcImages) << "Could not remove the thumbnail" << name;
    }
    postThumbnailUpdated(posted);
}

std::optional<QString> ImageThumbGeneratorWorker::saveThumbnail(const QImage &image, const ImageListItemModel &record)
{
    const QByteArray data = images::encodeJpeg(image, thumbnailQuality);
    const QString name = fileNameOf(record);
    if (data.isEmpty() || name.isEmpty()) {
        qCInfo(lcImages).noquote() << "Failed to generate thumbnail data";
        return std::nullopt;
    }
    const QString path = m_files.documentPath(FileUtility::thumbFolder, name);
    if (!FileUtility::createParentDirectoryIfNeeded(path))
        return std::nullopt;
    QString error;
    if (!writeWholeFile(path, data, &error)) {
        qCWarning(lcImages) << "Could not write the thumbnail" << name << error;
        return std::nullopt;
    }
    qCInfo(lcImages).noquote() << QStringLiteral("Thumbnail saved successfully at ") + name;
    return path;
}

void ImageThumbGeneratorWorker::postThumbnailUpdated(const ImageListItemModel &record)
{
    // The center delivers on each observer's thread: the screens get it on the main thread.
    plumbrook::postThumbnailUpdated(m_center, record);
}

void ImageThumbGeneratorWorker::waitForDone()
{
    m_queue.waitForDone();
}

} // namespace plumbrook
