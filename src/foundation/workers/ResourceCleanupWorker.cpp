#include "foundation/workers/ResourceCleanupWorker.h"

#include "foundation/Logging.h"
#include "foundation/files/FileUtility.h"
#include "foundation/repositories/KeptChanges.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QtConcurrent>

namespace plumbrook {

namespace {

/** What the file pass needs of the rows, read in one store turn. */
struct RowSnapshot
{
    QSet<QString> photographs;
    QSet<QString> thumbnails;
    /** The photographs' names without extension: the names of their drawings. */
    QSet<QString> drawingBases;
    /** Names that are not plain file names (a path, an absolute path). */
    QStringList pathLikeNames;
    qsizetype rows = 0;
    QDateTime takenAt;
    /** Whether the store was created at this launch, so it cannot know about files from before. */
    bool storeCreated = false;
};

// A file modified this close to the snapshot may be newer than it: file times are coarser
// than the clock.
constexpr qint64 snapshotMarginMs = 1000;

const QString batchFormat = QStringLiteral("yyyyMMdd-HHmmss");

/** A file name as the app makes them: a UUID followed by `extension`. */
bool isOwnFileName(const QString &name, QLatin1String extension)
{
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return name.endsWith(extension) && uuid.match(name.left(name.size() - extension.size())).hasMatch();
}

/** A real folder, or nothing there; never a link, never a file. */
bool isUsableFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    return !info.exists() || info.isDir();
}

/** One of the three folders: what it holds, and which of its files the app could have written. */
struct Folder
{
    const char *name;
    QLatin1String extension;
    QString path;
    /** Direct entries, hidden ones skipped (the statistics count these). */
    QStringList entries;
    /** Regular files among them named as the app names its files. */
    QStringList ownFiles;
    /** Own files that no row names: the ones to move. */
    QStringList unreferenced;

    void list()
    {
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        while (it.hasNext()) {
            it.next();
            entries.append(it.fileName());
            if (!isOwnFileName(it.fileName(), extension))
                continue;
            const QFileInfo info = it.fileInfo();
            if (!info.isSymLink() && info.isFile())
                ownFiles.append(it.fileName());
        }
    }
};

bool isNewerThan(const QString &path, const QDateTime &snapshot)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() && modified.msecsTo(snapshot) < snapshotMarginMs;
}

/** Why the store cannot be trusted to know which files are orphans; empty when it can. */
QString reasonToSkip(const CleanupEnvironment &environment, bool storeCreated, const RowSnapshot &snapshot)
{
    if (!environment.ownHome)
        return QStringLiteral("the state folder does not carry the app's marker");
    if (storeCreated)
        return QStringLiteral("the store was created at this launch");
    if (!snapshot.pathLikeNames.isEmpty())
        return QStringLiteral("a photograph row holds a path, not a file name: %1").arg(snapshot.pathLikeNames.constFirst());
    return {};
}

/**
 * Why the owners of the rows cannot be read as the app writes them; empty when they can. The
 * app leaves a row whose owner went with no owner at all (the store sets it to null): a row
 * that names an owner the store does not hold was written otherwise, and which rows are orphans
 * cannot be told from it.
 */
QString unreadableOwners(StoreConnection &connection)
{
    Statement check = connection.prepare("PRAGMA foreign_key_check");
    if (!check.step())
        return {};
    return QStringLiteral("a row of %1 (row %2) names a row of %3 that the store does not hold")
        .arg(check.requiredText(0))
        .arg(check.integer(1))
        .arg(check.requiredText(2));
}

/** Moves each file to <batch>/<folder>/; a file that cannot be moved stays where it is. */
qsizetype moveToQuarantine(const Folder &folder, const QString &batch)
{
    qsizetype moved = 0;
    const QString target = batch + QLatin1Char('/') + QLatin1String(folder.name);
    for (const QString &name : folder.unreferenced) {
        const QString from = folder.path + QLatin1Char('/') + name;
        if (!QDir().mkpath(target) || !QFile::rename(from, target + QLatin1Char('/') + name)) {
            qCWarning(lcCleanup) << "Could not move" << from << "to the quarantine";
            continue;
        }
        ++moved;
    }
    return moved;
}

/** Deletes quarantine runs older than the allowed days: their files, then their empty folders. */
void purgeQuarantine(const QString &quarantine, const QDateTime &now)
{
    if (!QFileInfo(quarantine).isDir() || !isUsableFolder(quarantine))
        return;
    const QFileInfoList batches = QDir(quarantine).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &batch : batches) {
        QDateTime taken = QDateTime::fromString(batch.fileName(), batchFormat);
        taken.setTimeZone(QTimeZone::utc());
        if (!taken.isValid() || taken.addDays(ResourceCleanupWorkerImpl::quarantineDays) > now)
            continue;
        const QFileInfoList folders = QDir(batch.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QFileInfo &folder : folders) {
            // Files and links only: a link is removed, never followed.
            const QFileInfoList files = QDir(folder.filePath()).entryInfoList(QDir::Files | QDir::System | QDir::Hidden);
            for (const QFileInfo &file : files)
                QFile::remove(file.filePath());
            QDir(batch.filePath()).rmdir(folder.fileName());
        }
        if (QDir(quarantine).rmdir(batch.fileName()))
            qCInfo(lcCleanup) << "Purged the quarantine of" << batch.fileName();
        else
            qCWarning(lcCleanup) << "Could not purge the quarantine of" << batch.fileName();
    }
}

CleanupStatistics cleanFiles(const CleanupEnvironment &environment, bool storeCreated, const RowSnapshot &snapshot)
{
    const QDateTime now = environment.now();
    purgeQuarantine(environment.quarantine, now);

    Folder images{FileUtility::imagesFolder, QLatin1String(".jpeg"), {}, {}, {}, {}};
    Folder thumbs{FileUtility::thumbFolder, QLatin1String(".jpeg"), {}, {}, {}, {}};
    Folder drawings{FileUtility::annotationsFolder, QLatin1String(FileUtility::annotationExtension), {}, {}, {}, {}};
    Folder *folders[] = {&images, &thumbs, &drawings};

    CleanupStatistics statistics;
    statistics.imageRows = snapshot.rows;

    // Never through a link: a linked or misplaced folder stops the whole pass.
    QString unusable;
    for (const QString &path : {environment.documents, QFileInfo(environment.quarantine).absolutePath(), environment.quarantine}) {
        if (!isUsableFolder(path))
            unusable = path;
    }
    for (Folder *folder : folders) {
        folder->path = environment.documents + QLatin1Char('/') + QLatin1String(folder->name);
        if (!isUsableFolder(folder->path))
            unusable = folder->path;
    }
    if (unusable.isEmpty()) {
        for (Folder *folder : folders)
            folder->list();
    }
    statistics.imagesInFolder = images.entries.size();
    statistics.thumbsInFolder = thumbs.entries.size();

    const auto unreferenced = [&snapshot](Folder &folder, const auto &isNamed) {
        for (const QString &name : std::as_const(folder.ownFiles)) {
            if (!isNamed(name) && !isNewerThan(folder.path + QLatin1Char('/') + name, snapshot.takenAt))
                folder.unreferenced.append(name);
        }
    };
    unreferenced(images, [&snapshot](const QString &name) { return snapshot.photographs.contains(name); });
    unreferenced(thumbs, [&snapshot](const QString &name) { return snapshot.thumbnails.contains(name); });
    unreferenced(drawings, [&snapshot](const QString &name) {
        return snapshot.drawingBases.contains(FileUtility::baseName(name));
    });

    statistics.skipped = unusable.isEmpty() ? reasonToSkip(environment, storeCreated, snapshot)
                                            : QStringLiteral("%1 is a link or not a folder").arg(unusable);
    if (!statistics.skipped.isEmpty()) {
        const QString message = QStringLiteral("Files left alone: %1").arg(statistics.skipped);
        // A first launch is the usual case; every other reason is worth a look.
        if (unusable.isEmpty() && environment.ownHome && storeCreated)
            qCInfo(lcCleanup).noquote() << message;
        else
            qCWarning(lcCleanup).noquote() << message;
        return statistics;
    }

    const QString batch = environment.quarantine + QLatin1Char('/') + now.toUTC().toString(batchFormat);
    statistics.deletedImages = moveToQuarantine(images, batch);
    statistics.deletedThumbs = moveToQuarantine(thumbs, batch);
    statistics.deletedDrawings = moveToQuarantine(drawings, batch);
    const qsizetype moved = statistics.deletedImages + statistics.deletedThumbs + statistics.deletedDrawings;
    if (moved > 0) {
        qCInfo(lcCleanup).noquote() << QStringLiteral("Moved %1 unreferenced files to %2; they are deleted after %3 days")
                                           .arg(moved)
                                           .arg(batch)
                                           .arg(ResourceCleanupWorkerImpl::quarantineDays);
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

CleanupEnvironment CleanupEnvironment::of(const FileUtility &files)
{
    CleanupEnvironment environment;
    environment.documents = files.userDocumentDirectory();
    environment.quarantine = files.temporaryDirectory() + QStringLiteral("/quarantine");
    environment.ownHome = AppPaths::isOwnHome();
    environment.keptChanges = KeptChanges::appFile();
    return environment;
}

ResourceCleanupWorkerImpl::ResourceCleanupWorkerImpl(std::shared_ptr<ObjectStore> context,
                                                     std::shared_ptr<SettingRepository> settingRepositor,
                                                     CleanupEnvironment environment)
    : m_context(std::move(context))
    , m_settingRepositor(std::move(settingRepositor))
    , m_environment(std::move(environment))
{
}

QFuture<TaskResult<void>> ResourceCleanupWorkerImpl::deleteOrphanRecords()
{
    return m_context->perform([](StoreConnection &connection) {
        try {
            Transaction transaction(connection);
            if (const QString unreadable = unreadableOwners(connection); !unreadable.isEmpty()) {
                qCWarning(lcCleanup).noquote() << QStringLiteral("Orphan rows left alone: %1").arg(unreadable);
                return TaskResult<void>::success();
            }
            // An issue's photographs lose their owner with it (the store sets it to null).
            connection.execute("DELETE FROM IssueListItemDataModel WHERE project_id IS NULL");
            connection.execute("DELETE FROM IssueImageDataModel WHERE issue_id IS NULL");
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
        .then([context, kept = m_environment.keptChanges](const TaskResult<void> &orphans) -> QFuture<TaskResult<RowSnapshot>> {
            if (!orphans)
                return QtFuture::makeReadyFuture(TaskResult<RowSnapshot>::failure(orphans.error()));
            return context->perform([context, kept](StoreConnection &connection) {
                try {
                    RowSnapshot snapshot;
                    snapshot.takenAt = QDateTime::currentDateTime();
                    // A kept row's thumbnail is named. Read before the rows: a kept row is let go
                    // only once it is stored, so it is in one or the other.
                    if (!kept.isEmpty())
                        snapshot.thumbnails = KeptChanges::thumbnailNames(kept);
                    // Read here, on the store thread, where the store is open already.
                    snapshot.storeCreated = context->openedAtVersion() == 0;
                    Statement rows = connection.prepare("SELECT location, thumb_location FROM IssueImageDataModel");
                    const auto take = [&snapshot](const std::optional<QString> &name, QSet<QString> &names) {
                        if (!name || name->isEmpty())
                            return;
                        if (!FileUtility::isPlainFileName(*name)) {
                            // Still names its file by the last part; the pass is skipped anyway.
                            snapshot.pathLikeNames.append(*name);
                            names.insert(QFileInfo(*name).fileName());
                            return;
                        }
                        names.insert(*name);
                    };
                    while (rows.step()) {
                        ++snapshot.rows;
                        take(rows.text(0), snapshot.photographs);
                        take(rows.text(1), snapshot.thumbnails);
                    }
                    for (const QString &photograph : std::as_const(snapshot.photographs))
                        snapshot.drawingBases.insert(FileUtility::baseName(photograph));
                    return TaskResult<RowSnapshot>::success(std::move(snapshot));
                } catch (const StoreError &error) {
                    qCWarning(lcCleanup) << "Photograph rows not read:" << error.message();
                    return TaskResult<RowSnapshot>::failure(error.message());
                }
            });
        })
        .unwrap()
        .then([environment = m_environment](const TaskResult<RowSnapshot> &snapshot) -> QFuture<Result> {
            if (!snapshot)
                return QtFuture::makeReadyFuture(Result::failure(snapshot.error()));
            return QtConcurrent::run([environment, snapshot = snapshot.value()] {
                const CleanupStatistics statistics = cleanFiles(environment, snapshot.storeCreated, snapshot);
                logStatistics(statistics);
                return Result::success(statistics);
            });
        })
        .unwrap();
}

} // namespace plumbrook
