#include "backup/BackupService.h"

#include "backup/BackupLogging.h"
#include "backup/StoreCopy.h"
#include "backup/ZipArchiveReader.h"
#include "foundation/files/FileUtility.h"
#include "foundation/store/PersistenceController.h"
#include "platform/notifications/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QStorageInfo>
#include <QUrl>
#include <QUuid>

namespace plumbrook {

namespace {

QString newName(const char *prefix)
{
    return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

qint64 fileSystemFreeSpace(const QString &path)
{
    QStorageInfo storage(path);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

} // namespace

BackupService::BackupService(std::shared_ptr<ObjectStore> store, BackupLocations locations, NotificationCenter &center)
    : m_store(std::move(store))
    , m_locations(std::move(locations))
    , m_center(center)
    , m_freeSpace(fileSystemFreeSpace)
{
}

TaskResult<QString> BackupService::generateBackup(const ZipArchiveWriter::Progress &progress)
{
    using Result = TaskResult<QString>;
    const QFileInfo documents(m_locations.documents);
    if (!documents.isDir()) {
        qCWarning(lcBackup).noquote() << "Could not find document directory.";
        return Result::failure(QStringLiteral("Couldn't find document folder"));
    }
    QLockFile lock(m_locations.lockFile());
    lock.setStaleLockTime(0); // stale only when its process is gone: a long restore keeps it
    if (!lock.tryLock(0))
        return Result::failure(QStringLiteral("A backup or restore is already running"));
    const QString rootName = documents.fileName();
    const QString databaseFolder = QLatin1String(FileUtility::databaseFolder);

    // The store copy goes to a private folder, so the backup never writes into Documents.
    const QString work = m_locations.temporary + QLatin1Char('/') + newName("backup-work-");
    const QString copyFolder = work + QLatin1Char('/') + databaseFolder;
    if (const StoreCopyResult copied = StoreCopy::copyPersistentStores(*m_store, copyFolder, true)) {
        (void)FileUtility::removeItemIfExists(work);
        return Result::failure(copied->message);
    }
    qCDebug(lcBackup).noquote() << "db exported to" << QUrl::fromLocalFile(copyFolder).toString(QUrl::FullyEncoded);

    if (!QDir().mkpath(m_locations.archiveFolder())) {
        (void)FileUtility::removeItemIfExists(work);
        return Result::failure(QStringLiteral("Could not create ") + m_locations.archiveFolder());
    }
    // A "database" left in Documents by an earlier version is not ours to archive twice.
    QList<ZipSource> sources = ZipArchiveWriter::filesBelow(m_locations.documents, rootName, {databaseFolder});
    sources.append(ZipArchiveWriter::filesBelow(copyFolder, rootName + QLatin1Char('/') + databaseFolder));
    std::sort(sources.begin(), sources.end(), [](const ZipSource &a, const ZipSource &b) { return a.entryName < b.entryName; });

    const TaskResult<void> zipped = ZipArchiveWriter::write(sources, m_locations.archivePath(), progress, m_threads);
    const TaskResult<void> removed = FileUtility::removeItemIfExists(work);
    if (!zipped)
        return Result::failure(zipped.error());
    if (!removed)
        return Result::failure(removed.error());
    return Result::success(m_locations.archivePath());
}

TaskResult<QString> BackupService::copyPickedArchive(const QString &pickedPath)
{
    using Result = TaskResult<QString>;
    const QFileInfo picked(pickedPath);
    if (!picked.isFile())
        return Result::failure(QStringLiteral("The picked file cannot be read"));
    const QString folder = m_locations.temporary + QLatin1Char('/') + newName("import-");
    const QString copy = folder + QLatin1Char('/') + picked.fileName();
    if (!QDir().mkpath(folder))
        return Result::failure(QStringLiteral("Could not create ") + folder);
    QFile source(pickedPath);
    if (!source.copy(copy)) {
        const QString why = source.errorString();
        (void)FileUtility::removeItemIfExists(folder);
        return Result::failure(why);
    }
    return Result::success(copy);
}

void BackupService::removePickedCopy(const QString &copyPath)
{
    const QString folder = QFileInfo(copyPath).absolutePath();
    if (QFileInfo(folder).fileName().startsWith(QLatin1String("import-"))
        && QFileInfo(folder).absolutePath() == QFileInfo(m_locations.temporary).absoluteFilePath())
        (void)FileUtility::removeItemIfExists(folder);
}

TaskResult<void> BackupService::restoreBackup(const QString &archivePath)
{
    qCInfo(lcBackup).noquote() << "Unzipping url" << QUrl::fromLocalFile(archivePath).toString();
    const QString suffix = QFileInfo(archivePath).suffix().toLower();
    if (suffix != QLatin1String("zip") && suffix != QLatin1String("cbz"))
        return TaskResult<void>::failure(QStringLiteral("Not a zip archive: ") + archivePath);
    if (!QFileInfo(archivePath).isFile())
        return TaskResult<void>::failure(QStringLiteral("No archive at ") + archivePath);

    QLockFile lock(m_locations.lockFile());
    lock.setStaleLockTime(0); // stale only when its process is gone: a long restore keeps it
    if (!lock.tryLock(0))
        return TaskResult<void>::failure(QStringLiteral("A backup or restore is already running"));
    const QString stagingName = newName(RestoreSwap::stagingPrefix);
    TaskResult<void> result = stageAndSwap(archivePath, stagingName);
    if (result) {
        RestoreSwap::finish(m_locations, stagingName);
        m_center.post(Notifications::persistentStoreReplaced);
        qCInfo(lcBackup).noquote() << "Database import completed successfully";
    } else if (!QFileInfo::exists(m_locations.journalFile)) {
        // Nothing of the live state is in the staging folder: it holds only what the archive gave.
        (void)FileUtility::removeItemIfExists(RestoreSwap::stagingPath(m_locations, stagingName));
    }
    return result;
}

TaskResult<void> BackupService::stageAndSwap(const QString &archivePath, const QString &stagingName)
{
    const QString staging = RestoreSwap::stagingPath(m_locations, stagingName);
    const QString stagedDocuments = staging + QLatin1Char('/') + QLatin1String(RestoreSwap::stagedDocumentsFolder);
    if (!QDir().mkpath(stagedDocuments))
        return TaskResult<void>::failure(QStringLiteral("Could not create ") + staging);

    const auto inspected = ZipArchiveReader::inspect(archivePath, m_freeSpace ? m_freeSpace(staging) : -1);
    if (!inspected)
        return TaskResult<void>::failure(inspected.error());

    // The archive's root is the Documents folder's own name; its "database" holds the store.
    const QString root = QFileInfo(m_locations.documents).fileName() + QLatin1Char('/');
    const QString databaseFolder = QLatin1String(FileUtility::databaseFolder);
    const QString storeName = StoreCopy::storeFileName(*m_store).isEmpty() ? QFileInfo(m_locations.storeFile).fileName()
                                                                           : StoreCopy::storeFileName(*m_store);
    const QString storeEntry = root + databaseFolder + QLatin1Char('/') + storeName;
    const QString stagedStore = staging + QLatin1Char('/') + databaseFolder + QLatin1Char('/') + storeName;

    QStringList items;
    bool hasStore = false;
    for (const ZipEntry &entry : inspected.value()) {
        if (entry.name == storeEntry && !entry.isFolder)
            hasStore = true;
        if (!entry.name.startsWith(root))
            continue;
        const QString top = entry.name.mid(root.size()).section(QLatin1Char('/'), 0, 0);
        if (top == databaseFolder || top.startsWith(QLatin1Char('.')) || items.contains(top))
            continue;
        items.append(top);
    }
    if (!hasStore)
        return TaskResult<void>::failure(QStringLiteral("No valid database backup found in the zip file"));

    const QSet<QString> replaced(items.begin(), items.end());
    const auto target = [&](const ZipEntry &entry) -> QString {
        if (entry.name == storeEntry)
            return stagedStore;
        if (!entry.name.startsWith(root))
            return QString();
        const QString relative = entry.name.mid(root.size());
        if (!replaced.contains(relative.section(QLatin1Char('/'), 0, 0)))
            return QString();
        return stagedDocuments + QLatin1Char('/') + relative;
    };
    if (const TaskResult<void> extracted = ZipArchiveReader::extract(archivePath, inspected.value(), target, m_threads); !extracted)
        return extracted;

    if (const std::optional<QString> unfit = StoreCopy::validate(stagedStore))
        return TaskResult<void>::failure(*unfit);

    qCInfo(lcBackup).noquote() << "Importing database";
    RestorePlan plan{stagingName, items, stagedStore};
    const BackupLocations locations = m_locations;
    const RestoreSwap::StepHook hook = m_swapHook;
    const TaskResult<void> swapped = m_store->perform([locations, plan, hook](StoreConnection &connection) {
        return RestoreSwap::run(connection, locations, plan, hook);
    }).result();
    if (swapped)
        qCInfo(lcBackup).noquote() << "Database Imported... Copying files...";
    return swapped;
}

} // namespace plumbrook
