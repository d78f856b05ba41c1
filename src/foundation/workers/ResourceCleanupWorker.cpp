#include "foundation/workers/ResourceCleanupWorker.h"

#include "foundation/Logging.h"
#include "foundation/files/FileUtility.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent>

namespace plumbrook {

namespace {

/** What the file pass needs of the rows, read in one store turn. */
struct RowSnapshot
{
    QSet<QString> photographs;
    QSet<QString> thumbnails;
    qsizetype rows = 0;
    QDateTime takenAt;
};

// A file modified this close to the snapshot may be newer than it: file times are coarser
// than the clock.
constexpr qint64 snapshotMarginMs = 1000;

/** Direct entries of a folder, hidden ones skipped; a folder that cannot be listed has none. */
QStringList listEntries(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    return names;
}

/** Removal failures are counted like removals and only logged. */
void removeQuietly(const QString &path)
{
    if (!FileUtility::removeItemIfExists(path))
        qCDebug(lcCleanup) << "Could not remove" << path;
}

bool isNewerThan(const QString &path, const QDateTime &snapshot)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() && modified.msecsTo(snapshot) < snapshotMarginMs;
}

CleanupStatistics removeUnreferencedFiles(const RowSnapshot &snapshot)
{
    const FileUtility &files = FileUtility::shared();
    const QString images = files.userDocumentDirectory() + QLatin1Char('/') + QLatin1String(FileUtility::imagesFolder);
    const QString thumbs = files.userDocumentDirectory() + QLatin1Char('/') + QLatin1String(FileUtility::thumbFolder);
    const QStringList imageEntries = listEntries(images);
    const QStringList thumbEntries = listEntries(thumbs);

    CleanupStatistics statistics;
    statistics.imageRows = snapshot.rows;
    statistics.imagesInFolder = imageEntries.size();
    statistics.thumbsInFolder = thumbEntries.size();

    for (const QString &name : imageEntries) {
        const QString path = images + QLatin1Char('/') + name;
        if (snapshot.photographs.contains(name) || isNewerThan(path, snapshot.takenAt))
            continue;
        removeQuietly(path);
        ++statistics.deletedImages;
    }
    for (const QString &name : thumbEntries) {
        const QString path = thumbs + QLatin1Char('/') + name;
        if (snapshot.thumbnails.contains(name) || isNewerThan(path, snapshot.takenAt))
            continue;
        removeQuietly(path);
        // A thumbnail carries its photograph's name; that photograph's drawing stays while it is named.
        if (!snapshot.photographs.contains(name))
            removeQuietly(files.annotationPath(FileUtility::baseName(name)));
        ++statistics.deletedThumbs;
    }
    return statistics;
}

void logStatistics(const CleanupStatistics &statistics)
{
    qCInfo(lcCleanup).noquote() << "Cleanup Complete - Statistics:";
    qCInfo(lcCleanup).noquote() << QStringLiteral("Total images in CoreData: %1").arg(statistics.imageRows);
    qCInfo(lcCleanup).noquote() << QStringLiteral("Total images in images folder: %1").arg(statistics.imagesInFolder);
    qCInfo(lcCleanup).noquote() << QStringLiteral("Total thumb images in thumb folder: %1").arg(statistics.thumbsInFolder);
    qCInfo(lcCleanup).noquote() << QStringLiteral("Deleted images count: %1").arg(statistics.deletedImages);
    qCInfo(lcCleanup).noquote() << QStringLiteral("Deleted thumb images count: %1").arg(statistics.deletedThumbs);
}

} // namespace

ResourceCleanupWorkerImpl::ResourceCleanupWorkerImpl(std::shared_ptr<ObjectStore> context,
                                                     std::shared_ptr<SettingRepository> settingRepositor)
    : m_context(std::move(context))
    , m_settingRepositor(std::move(settingRepositor))
{
}

QFuture<TaskResult<void>> ResourceCleanupWorkerImpl::deleteOrphanRecords()
{
    return m_context->perform([](StoreConnection &connection) {
        try {
            Transaction transaction(connection);
            connection.execute("DELETE FROM IssueListItemDataModel WHERE project_id IS NULL "
                               "OR project_id NOT IN (SELECT project_id FROM ProjectListItemDataModel)");
            connection.execute("DELETE FROM IssueImageDataModel WHERE issue_id IS NULL "
                               "OR issue_id NOT IN (SELECT issue_id FROM IssueListItemDataModel)");
            transaction.commit();
            return TaskResult<void>::success();
        } catch (const StoreError &error) {
            qCWarning(lcCleanup) << "Orphan rows not removed:" << error.message();
            return TaskResult<void>::failure(error.message());
        }
    });
}

QFuture<TaskResult<CleanupStatistics>> ResourceCleanupWorkerImpl::cleanupObsoleteResources()
{
    using Result = TaskResult<CleanupStatistics>;
    qCInfo(lcCleanup).noquote() << "Cleaning up obsolete resources";
    auto context = m_context;
    return deleteOrphanRecords()
        .then([context](const TaskResult<void> &orphans) -> QFuture<TaskResult<RowSnapshot>> {
            if (!orphans)
                return QtFuture::makeReadyFuture(TaskResult<RowSnapshot>::failure(orphans.error()));
            return context->perform([](StoreConnection &connection) {
                try {
                    RowSnapshot snapshot;
                    snapshot.takenAt = QDateTime::currentDateTime();
                    Statement rows = connection.prepare("SELECT location, thumb_location FROM IssueImageDataModel");
                    while (rows.step()) {
                        ++snapshot.rows;
                        if (auto location = rows.text(0))
                            snapshot.photographs.insert(*location);
                        if (auto thumbnail = rows.text(1))
                            snapshot.thumbnails.insert(*thumbnail);
                    }
                    return TaskResult<RowSnapshot>::success(std::move(snapshot));
                } catch (const StoreError &error) {
                    qCWarning(lcCleanup) << "Photograph rows not read:" << error.message();
                    return TaskResult<RowSnapshot>::failure(error.message());
                }
            });
        })
        .unwrap()
        .then([](const TaskResult<RowSnapshot> &snapshot) -> QFuture<Result> {
            if (!snapshot)
                return QtFuture::makeReadyFuture(Result::failure(snapshot.error()));
            return QtConcurrent::run([snapshot = snapshot.value()] {
                const CleanupStatistics statistics = removeUnreferencedFiles(snapshot);
                logStatistics(statistics);
                return Result::success(statistics);
            });
        })
        .unwrap();
}

} // namespace plumbrook
