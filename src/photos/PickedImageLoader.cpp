/*
 * Decodes the files a picker returned on a pool of its own, one request at a time, and hands the
 * result back on the object's thread. load() and loadCapture() build the file list and call
 * start(), which resets the progress counters, sets busy and watches a mapped future of
 * decodePickedFiles(). When the future finishes, its results are paired with the files by index
 * and split into images and failures, each with its name, and deliver() clears busy and emits
 * finished. stopRunning() and the m_request counter make sure a dropped request never delivers.
 */
#include "photos/PickedImageLoader.h"

#include "foundation/images/ImageProcessing.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPicker, "plumbrook.photos.picker")

namespace plumbrook {

// A maxPixelSize of 0 or less asks for no limit. The reason and the cut-short flag are always
// filled locally, so both out-parameters may be null.
QImage decodePickedImage(const QString &path, int maxPixelSize, QString *error, bool *damaged)
{
    QString reason;
    bool cutShort = false;
    QImage image = images::decodeImage(path, maxPixelSize > 0 ? std::optional(maxPixelSize) : std::nullopt, &reason,
                                       &cutShort);
    if (image.isNull())
        qCWarning(lcPicker) << "Cannot decode picked image" << path << reason;
    else if (cutShort)
        qCWarning(lcPicker) << "Picked image is cut short; read as far as it goes:" << path;
    if (error)
        *error = reason;
    if (damaged)
        *damaged = cutShort;
    return image;
}

QThreadPool *pickedImagePool()
{
    // One core is left to the UI thread so that an import never starves it.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool(qApp);
        // The pool is built once, on first call, and parented to the application. With
        // idealThreadCount 8 it runs 7 threads; on one core it still runs 1.
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return p;
    }();
    return pool;
}

QFuture<DecodedPicture> decodePickedFiles(const QList<PickedFile> &files, int maxPixelSize)
{
    // mapped() keeps results in the input order, which the finished handler relies on to pair
    // result i with file i. A camera shot is removed after its decode whether or not the decode
    // succeeded.
    return QtConcurrent::mapped(pickedImagePool(), files, [maxPixelSize](const PickedFile &file) {
        DecodedPicture decoded;
        decoded.image = decodePickedImage(file.path, maxPixelSize, &decoded.error, &decoded.damaged);
        if (file.removeAfterRead && !QFile::remove(file.path))
            qCWarning(lcPicker) << "Cannot remove camera shot" << file.path;
        return decoded;
    });
}

PickedImageLoader::PickedImageLoader(QObject *parent)
    : QObject(parent)
{
}

PickedImageLoader::~PickedImageLoader()
{
    stopRunning();
}

void PickedImageLoader::setMaxPixelSize(int size)
{
    // Negative sizes are clamped to 0, which decodes at full size.
    size = std::max(size, 0);
    if (size == m_maxPixelSize)
        return;
    m_maxPixelSize = size;
    Q_EMIT maxPixelSizeChanged();
}

void PickedImageLoader::load(const QList<QUrl> &urls)
{
    QList<PickedFile> files;
    QStringList unreadable;
    for (const QUrl &url : urls) {
        // Only the file name of a non-local URL is kept, so that the failure can name it.
        if (url.isLocalFile())
            files.append({url.toLocalFile(), false});
        else
            unreadable.append(url.fileName());
    }
    start(std::move(files), std::move(unreadable));
}

void PickedImageLoader::loadCapture(const QString &path)
{
    // Only a shot in our private folder is ours to remove once read.
    const QString folder = QDir(AppPaths::temporary()).canonicalPath();
    // canonicalPath() is empty for a path that does not exist. With the non-empty check and an
    // exact match of the parent folder, a file in a subfolder or anywhere else is never removed.
    const QString parent = QFileInfo(path).canonicalPath();
    start({{path, !folder.isEmpty() && parent == folder}}, {});
}

void PickedImageLoader::cancel()
{
    if (!m_busy)
        return;
    // Bumping the counter makes a delivery still queued by start() see a stale number and drop
    // itself, so the empty result below is the only one emitted.
    ++m_request;
    stopRunning();
    deliver({});
}

void PickedImageLoader::start(QList<PickedFile> files, QStringList unreadable)
{
    stopRunning();
    const quint64 request = ++m_request;
    m_unreadable = static_cast<int>(unreadable.size());
    // For example, 3 local files and 2 non-local URLs give a total of 5, and completed starts at 2
    // because unreadable URLs count as done.
    m_total = static_cast<int>(files.size()) + m_unreadable;
    m_completed = m_unreadable;
    Q_EMIT progressChanged();
    setBusy(true);

    if (files.isEmpty()) {
        // Deliver on a later turn so callers always get the result asynchronously.
        QTimer::singleShot(0, this, [this, request, unreadable] {
            if (request == m_request)
                deliver(PickedImages({}, static_cast<int>(unreadable.size())).setNames({}, unreadable));
        });
        return;
    }

    m_watcher = new QFutureWatcher<DecodedPicture>(this);
    connect(m_watcher, &QFutureWatcherBase::progressValueChanged, this, [this](int value) {
        // The progress value counts finished decodes, so with 2 unreadable URLs and one decode
        // done, completed is 3.
        m_completed = m_unreadable + value;
        Q_EMIT progressChanged();
    });
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this, files, unreadable] {
        // This runs only for a request that was not stopped, because stopRunning() disconnects
        // first.
        const QList<DecodedPicture> decoded = m_watcher->future().results();
        QList<QImage> images;
        images.reserve(decoded.size());
        QString failure;
        QList<DamagedPicture> damaged;
        QStringList imageNames;
        QStringList failedNames = unreadable;
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            const DecodedPicture &picture = decoded.at(i);
            const QString name = QFileInfo(files.at(i).path).fileName();
            if (!picture.image.isNull()) {
                if (picture.damaged)
                    damaged.append({images.size(), name});
                images.append(picture.image);
                imageNames.append(name);
            } else {
                // This keeps the first decoder reason in file order. Non-local URLs carry no
                // reason, so the message stays empty when only they failed.
                if (failure.isEmpty())
                    failure = picture.error;
                failedNames.append(name);
            }
        }
        // For example, 2 unreadable URLs plus 3 decodes that gave 2 images make 3 failures.
        const int failed = m_unreadable + static_cast<int>(decoded.size() - images.size());
        stopRunning();
        deliver(PickedImages(std::move(images), failed, failure, std::move(damaged))
                    .setNames(std::move(imageNames), std::move(failedNames)));
    });
    m_watcher->setFuture(decodePickedFiles(files, m_maxPixelSize));
}

void PickedImageLoader::deliver(PickedImages result)
{
    setBusy(false);
    Q_EMIT finished(result);
}

void PickedImageLoader::stopRunning()
{
    if (!m_watcher)
        return;
    // The pool finishes what it started; its results are dropped with the watcher.
    m_watcher->disconnect(this);
    m_watcher->future().cancel();
    // deleteLater() is used because this runs from inside the watcher's own finished handler,
    // while the watcher is still emitting.
    m_watcher->deleteLater();
    m_watcher = nullptr;
}

void PickedImageLoader::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

} // namespace plumbrook
