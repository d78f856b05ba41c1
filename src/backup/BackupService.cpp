#include "backup/BackupService.h"

#include "backup/BackupLogging.h"
#include "backup/BackupSettings.h"
#include "backup/StoreCopy.h"
#include "backup/ZipArchiveReader.h"
#include "foundation/files/FileUtility.h"
#include "foundation/store/PersistenceController.h"
#include "platform/keyvalue/KeyValueStore.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WholeFileLeftovers.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QStorageInfo>
#include <QUrl>

#include <sys/stat.h>

#include <cerrno>

namespace plumbrook {

namespace {

/**
 * A new working folder in the temporary folder, named as the writer names its temporary files
 * ("backup-work", "import", "restore" after its prefix): what a killed backup or restore leaves is
 * told from a person's folder by its name alone.
 */
QString newWorkFolder(const QString &temporary, const char *purpose)
{
    return QFile::decodeName(temporaryNameFor(QFile::encodeName(temporary + QLatin1Char('/') + QLatin1String(purpose))));
}

// The longest path Linux takes, its terminating zero included.
constexpr qsizetype maxPathBytes = 4096;

qint64 fileSystemFreeSpace(const QString &path)
{
    QStorageInfo storage(path);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

// The folders the app keeps in Documents: an archive may not put a file in their place.
const QStringList appFolders = {QLatin1String(FileUtility::imagesFolder), QLatin1String(FileUtility::thumbFolder),
                                QLatin1String(FileUtility::annotationsFolder), QLatin1String(FileUtility::appImagesFolder)};

/** A failure for want of room: the user is told the disk is full, the detail is logged. */
GeneralError noRoom(const QString &detail)
{
    qCWarning(lcBackup).noquote() << "No room on the disk:" << detail;
    return GeneralError::storeFull();
}

// What a lock file takes, its folder's entry included; a disk with less free has no room for it.
constexpr qint64 roomForALockFile = 64 * 1024;

/**
 * Why the backup lock was not taken: another backup or restore holds it, or its file could not
 * be written, which on a disk without room is the full disk (QLockFile says only that it failed).
 */
RestoreResult lockNotTaken(const QLockFile &lock, const QString &lockFile, qint64 freeSpace)
{
    using Reason = RestoreError::Reason;
    if (lock.error() == QLockFile::LockFailedError)
        return RestoreResult(Reason::Busy, QStringLiteral("A backup or restore is already running"));
    if (freeSpace >= 0 && freeSpace < roomForALockFile)
        return RestoreResult(Reason::DiskFull, QStringLiteral("No room for the lock file %1: %2 bytes free").arg(lockFile).arg(freeSpace));
    return RestoreResult(Reason::Failed, QStringLiteral("Could not write the lock file ") + lockFile);
}

/** A failed backup: a full disk is told under the title, as is `reason`; the rest only in the log. */
BackupResult backupFailed(GeneralError error, QString reason = {})
{
    if (reason.isEmpty() && error.cause == GeneralError::Cause::StoreFull)
        reason = error.messageOr(QString());
    return BackupResult(TaskResult<QString>::failure(std::move(error)), std::move(reason));
}

/** A file the backup could not read: named to the user, with `detail` for the log. */
BackupResult unreadableFile(const QString &path, const QString &detail)
{
    return backupFailed(GeneralError(detail), QStringLiteral("Could not read %1.").arg(FileUtility::displayPath(path)));
}

/**
 * The photographs, thumbnails and drawings the store's rows name, relative to Documents. A name
 * that is not a plain file name names nothing the app would read.
 */
TaskResult<QStringList> filesNamedByRows(ObjectStore &store)
{
    return store.perform([](StoreConnection &connection) -> TaskResult<QStringList> {
        try {
            QStringList named;
            const auto add = [&named](const char *folder, const std::optional<QString> &name) {
                if (name && FileUtility::isPlainFileName(*name))
                    named.append(QLatin1String(folder) + QLatin1Char('/') + *name);
            };
            Statement rows = connection.prepare("SELECT location, thumb_location FROM IssueImageDataModel");
            while (rows.step()) {
                const std::optional<QString> location = rows.text(0);
                add(FileUtility::imagesFolder, location);
                add(FileUtility::thumbFolder, rows.text(1));
                if (location)
                    add(FileUtility::annotationsFolder, FileUtility::baseName(*location) + QLatin1String(FileUtility::annotationExtension));
            }
            return TaskResult<QStringList>::success(named);
        } catch (const StoreError &error) {
            return TaskResult<QStringList>::failure(QStringLiteral("Could not read the photographs' rows: ") + error.message());
        }
    }).result();
}

/**
 * Whether something may be at `path` that a row names: a regular file, or anything the system
 * will not say is missing (a folder that may not be entered hides what it holds).
 */
bool mayHoldAFile(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return S_ISREG(status.st_mode);
    return errno != ENOENT && errno != ENOTDIR && errno != ELOOP;
}

} // namespace

BackupService::BackupService(std::shared_ptr<ObjectStore> store, BackupLocations locations, KeyValueStore &preferences,
                             NotificationCenter &center)
    : m_store(std::move(store))
    , m_locations(std::move(locations))
    , m_preferences(preferences)
    , m_center(center)
    , m_freeSpace(fileSystemFreeSpace)
{
    Q_ASSERT(QFileInfo(m_preferences.filePath()).absoluteFilePath() == QFileInfo(m_locations.preferencesFile).absoluteFilePath());
}

BackupResult BackupService::generateBackup(const ZipArchiveWriter::Progress &progress)
{
    using Result = TaskResult<QString>;
    const QFileInfo documents(m_locations.documents);
    if (!documents.isDir()) {
        qCWarning(lcBackup).noquote() << "Could not find document directory.";
        return backupFailed(GeneralError(QStringLiteral("Couldn't find document folder")));
    }
    QLockFile lock(m_locations.lockFile());
    lock.setStaleLockTime(0); // stale only when its process is gone: a long restore keeps it
    if (!lock.tryLock(0)) {
        const RestoreError why = lockNotTaken(lock, m_locations.lockFile(), lockFolderFreeSpace()).error();
        if (why.reason == RestoreError::Reason::DiskFull)
            return backupFailed(noRoom(why.detail));
        return backupFailed(GeneralError(why.detail), why.reason == RestoreError::Reason::Busy ? why.reasonText() : QString());
    }
    // The app's own folders: a link in place of one is replaced, never written through.
    if (!AppPaths::makeOwnFolder(m_locations.temporary) || !AppPaths::makeOwnFolder(m_locations.archiveFolder()))
        return backupFailed(GeneralError(QStringLiteral("Could not make the folder ") + m_locations.archiveFolder()));
    ZipArchiveWriter::removeLeftovers(m_locations.archivePath());
    const QString rootName = documents.fileName();
    const QString databaseFolder = QLatin1String(FileUtility::databaseFolder);
    // Read before the files are listed: the app writes a photograph's file before its row.
    const TaskResult<QStringList> named = filesNamedByRows(*m_store);
    if (!named)
        return backupFailed(named.error());
    // A "database" left in Documents by an earlier version is not ours to archive twice.
    QList<ZipSource> sources = ZipArchiveWriter::filesBelow(m_locations.documents, rootName, {databaseFolder},
                                                            m_locations.stateFolder(), m_locations.temporary);
    QSet<QString> listed;
    for (const ZipSource &source : std::as_const(sources))
        listed.insert(source.entryName);
    for (const QString &relative : named.value()) {
        const QString path = m_locations.documents + QLatin1Char('/') + relative;
        if (!listed.contains(rootName + QLatin1Char('/') + relative) && mayHoldAFile(path))
            return unreadableFile(path, QStringLiteral("Could not reach %1, which a row names").arg(path));
    }

    // Room for the store's copy and the archive, which takes about what its files take (photographs
    // do not compress), or nothing is written.
    qint64 needed = QFileInfo(m_locations.storeFile).size() + QFileInfo(m_locations.storeFile + QStringLiteral("-wal")).size();
    for (const ZipSource &source : std::as_const(sources))
        needed += QFileInfo(source.path).size();
    if (const qint64 free = m_freeSpace ? m_freeSpace(m_locations.temporary) : -1; free >= 0 && free < needed)
        return backupFailed(noRoom(QStringLiteral("The backup needs about %1 bytes, %2 are free").arg(needed).arg(free)));

    // The store copy and the settings go to a private folder, so the backup never writes into Documents.
    const QString work = newWorkFolder(m_locations.temporary, "backup-work");
    const QString copyFolder = work + QLatin1Char('/') + databaseFolder;
    if (!AppPaths::makeOwnFolder(work))
        return backupFailed(GeneralError(QStringLiteral("Could not create ") + work));
    if (const StoreCopyResult copied = StoreCopy::copyPersistentStores(*m_store, copyFolder, true)) {
        (void)FileUtility::removeItemIfExists(work);
        return backupFailed(copied->noRoom ? noRoom(copied->message) : GeneralError(copied->message));
    }
    qCDebug(lcBackup).noquote() << "db exported to" << QUrl::fromLocalFile(copyFolder).toString(QUrl::FullyEncoded);
    // Zipped, then deleted with the working folder: nothing to sync.
    if (!writeScratchFile(copyFolder + QLatin1Char('/') + QLatin1String(BackupSettings::fileName), BackupSettings::encode(m_preferences))) {
        (void)FileUtility::removeItemIfExists(work);
        return backupFailed(GeneralError(QStringLiteral("Could not write the settings for the backup")));
    }

    sources.append(ZipArchiveWriter::filesBelow(copyFolder, rootName + QLatin1Char('/') + databaseFolder));
    std::sort(sources.begin(), sources.end(), [](const ZipSource &a, const ZipSource &b) { return a.entryName < b.entryName; });

    QString unreadable;
    const TaskResult<void> zipped = ZipArchiveWriter::write(sources, m_locations.archivePath(), progress, m_threads, m_workerHook, &unreadable);
    const TaskResult<void> removed = FileUtility::removeItemIfExists(work);
    if (!zipped && zipped.error().cause == GeneralError::Cause::StoreFull)
        return backupFailed(noRoom(zipped.error().messageOr(QString())));
    if (!zipped && !unreadable.isEmpty())
        return unreadableFile(unreadable, zipped.error().messageOr(QString()));
    if (!zipped)
        return backupFailed(zipped.error());
    if (!removed)
        return backupFailed(removed.error());
    return Result::success(m_locations.archivePath());
}

TaskResult<QString> BackupService::copyPickedArchive(const QString &pickedPath)
{
    using Result = TaskResult<QString>;
    const QFileInfo picked(pickedPath);
    if (!picked.isFile())
        return Result::failure(QStringLiteral("The picked file cannot be read"));
    if (const qint64 free = m_freeSpace ? m_freeSpace(m_locations.temporary) : -1; free >= 0 && free < picked.size())
        return Result::failure(noRoom(QStringLiteral("The picked file takes %1 bytes, %2 are free").arg(picked.size()).arg(free)));
    const QString folder = newWorkFolder(m_locations.temporary, "import");
    const QString copy = folder + QLatin1Char('/') + picked.fileName();
    if (!AppPaths::makeOwnFolder(m_locations.temporary) || !AppPaths::makeOwnFolder(folder))
        return Result::failure(QStringLiteral("Could not create ") + folder);
    // Copied by hand, so that a write that runs out of room says so (QFile::copy says only that it failed).
    QFile source(pickedPath);
    QFile target(copy);
    QString why;
    bool full = false;
    if (!source.open(QIODevice::ReadOnly)) {
        why = source.errorString();
    } else if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        why = target.errorString();
    } else {
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        for (qint64 read; why.isEmpty() && (read = source.read(chunk.data(), chunk.size())) != 0;) {
            if (read < 0)
                why = source.errorString();
            else if (target.write(chunk.constData(), read) != read)
                why = target.errorString();
        }
        if (why.isEmpty() && !target.flush())
            why = target.errorString();
        full = target.error() == QFileDevice::ResourceError;
    }
    if (!why.isEmpty()) {
        target.close();
        (void)FileUtility::removeItemIfExists(folder);
        return Result::failure(full ? noRoom(why) : GeneralError(why));
    }
    return Result::success(copy);
}

void BackupService::removePickedCopy(const QString &copyPath)
{
    const QString folder = QFileInfo(copyPath).absolutePath();
    if (isTemporaryName(QFileInfo(folder).fileName())
        && QFileInfo(folder).absolutePath() == QFileInfo(m_locations.temporary).absoluteFilePath())
        (void)FileUtility::removeItemIfExists(folder);
}

RestoreResult BackupService::restoreBackup(const QString &archivePath)
{
    using Reason = RestoreError::Reason;
    qCInfo(lcBackup).noquote() << "Unzipping url" << QUrl::fromLocalFile(archivePath).toString();
    const QString suffix = QFileInfo(archivePath).suffix().toLower();
    if (suffix != QLatin1String("zip") && suffix != QLatin1String("cbz"))
        return RestoreResult(Reason::NotAnArchive, QStringLiteral("Not a zip archive: ") + archivePath);
    if (!QFileInfo(archivePath).isFile())
        return RestoreResult(Reason::NotAnArchive, QStringLiteral("No archive at ") + archivePath);

    QLockFile lock(m_locations.lockFile());
    lock.setStaleLockTime(0); // stale only when its process is gone: a long restore keeps it
    if (!lock.tryLock(0))
        return lockNotTaken(lock, m_locations.lockFile(), lockFolderFreeSpace());
    const QString stagingName = QFileInfo(newWorkFolder(m_locations.temporary, "restore")).fileName();
    RestoreResult result = stageAndSwap(archivePath, stagingName);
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

qint64 BackupService::lockFolderFreeSpace() const
{
    return m_freeSpace ? m_freeSpace(QFileInfo(m_locations.lockFile()).absolutePath()) : -1;
}

RestoreResult BackupService::stageAndSwap(const QString &archivePath, const QString &stagingName)
{
    using Reason = RestoreError::Reason;
    const QString staging = RestoreSwap::stagingPath(m_locations, stagingName);
    const QString stagedDocuments = staging + QLatin1Char('/') + QLatin1String(RestoreSwap::stagedDocumentsFolder);
    // The app's own folders: a link in place of the temporary folder is replaced, never written through.
    if (!AppPaths::makeOwnFolder(m_locations.temporary) || !AppPaths::makeOwnFolder(staging) || !QDir().mkpath(stagedDocuments))
        return RestoreResult(Reason::Failed, QStringLiteral("Could not create ") + staging);

    QList<ZipEntry> entries;
    if (RestoreResult inspected = ZipArchiveReader::inspect(archivePath, m_freeSpace ? m_freeSpace(staging) : -1, &entries); !inspected)
        return inspected;

    // The archive's root is the Documents folder's own name; its "database" holds the store and the settings.
    const QString root = QFileInfo(m_locations.documents).fileName() + QLatin1Char('/');
    const QString databaseFolder = QLatin1String(FileUtility::databaseFolder);
    const QString storeName = StoreCopy::storeFileName(*m_store).isEmpty() ? QFileInfo(m_locations.storeFile).fileName()
                                                                           : StoreCopy::storeFileName(*m_store);
    const QString storeEntry = root + databaseFolder + QLatin1Char('/') + storeName;
    const QString settingsEntry = root + databaseFolder + QLatin1Char('/') + QLatin1String(BackupSettings::fileName);
    const QString stagedStore = staging + QLatin1Char('/') + databaseFolder + QLatin1Char('/') + storeName;
    const QString stagedSettings = staging + QLatin1Char('/') + databaseFolder + QLatin1Char('/') + QLatin1String(BackupSettings::fileName);

    QStringList items;
    bool hasStore = false;
    bool hasSettings = false;
    for (const ZipEntry &entry : std::as_const(entries)) {
        if (entry.name == storeEntry && !entry.isFolder)
            hasStore = true;
        if (entry.name == settingsEntry && !entry.isFolder) {
            if (entry.uncompressedSize > BackupSettings::maxSize)
                return RestoreResult(Reason::SettingsTooLarge, QStringLiteral("The backup's settings are too large: %1 bytes").arg(entry.uncompressedSize));
            hasSettings = true;
        }
        if (!entry.name.startsWith(root))
            continue;
        const QString relative = entry.name.mid(root.size());
        const QString top = relative.section(QLatin1Char('/'), 0, 0);
        if (top == databaseFolder || top.startsWith(QLatin1Char('.')))
            continue;
        // A file that would take the place of one of the app's folders, or of a folder the user has.
        if (top == relative && !entry.isFolder
            && (appFolders.contains(top) || QFileInfo(m_locations.documents + QLatin1Char('/') + top).isDir()))
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("A file in place of the folder ") + top);
        if (!items.contains(top))
            items.append(top);
    }
    if (!hasStore)
        return RestoreResult(Reason::NotABackup, QStringLiteral("No valid database backup found in the zip file"));

    const QSet<QString> replaced(items.begin(), items.end());
    const auto target = [&](const ZipEntry &entry) -> QString {
        if (entry.name == storeEntry)
            return stagedStore;
        if (entry.name == settingsEntry)
            return stagedSettings;
        if (!entry.name.startsWith(root))
            return QString();
        const QString relative = entry.name.mid(root.size());
        if (!replaced.contains(relative.section(QLatin1Char('/'), 0, 0)))
            return QString();
        return stagedDocuments + QLatin1Char('/') + relative;
    };
    // A path the file system cannot take would fail the extraction halfway, for no clear reason.
    for (const ZipEntry &entry : std::as_const(entries)) {
        if (QFile::encodeName(target(entry)).size() >= maxPathBytes)
            return RestoreResult(Reason::LongNames, QStringLiteral("A path too long to unpack: ") + entry.name);
    }
    if (RestoreResult extracted = ZipArchiveReader::extract(archivePath, entries, target, m_threads, m_workerHook); !extracted)
        return extracted;

    if (RestoreResult fit = StoreCopy::validate(stagedStore); !fit)
        return fit;
    // An older schema is migrated, and pages of another size are made the live store's, in staging.
    const int pageSize = m_store->perform([](StoreConnection &connection) {
        try {
            Statement statement = connection.prepare("PRAGMA page_size");
            return statement.step() ? int(statement.integer(0)) : 0;
        } catch (const StoreError &error) {
            qCWarning(lcBackup).noquote() << "Cannot read the store's page size:" << error.message();
            return 0;
        }
    }).result();
    if (RestoreResult forward = StoreCopy::bringForward(stagedStore, pageSize); !forward)
        return forward;

    RestorePlan plan{stagingName, items, stagedStore, {}, std::nullopt};
    if (hasSettings) {
        QFile file(stagedSettings);
        if (!file.open(QIODevice::ReadOnly))
            return RestoreResult(Reason::Failed, QStringLiteral("Could not read the staged settings"));
        QHash<QString, KeyValueStore::Value> values;
        if (RestoreResult decoded = BackupSettings::decode(file.readAll(), &values); !decoded)
            return decoded;
        plan.preferenceKeys = BackupSettings::keys();
        plan.preferences = values;
    }

    qCInfo(lcBackup).noquote() << "Importing database";
    const BackupLocations locations = m_locations;
    const RestoreSwap::StepHook hook = m_swapHook;
    KeyValueStore *preferences = &m_preferences;
    const TaskResult<void> swapped = m_store->perform([locations, plan, preferences, hook](StoreConnection &connection) {
        return RestoreSwap::run(connection, locations, plan, *preferences, hook);
    }).result();
    if (!swapped) {
        // Another program's lock on the store, or a disk without room for the store's copy, says so.
        const GeneralError::Cause cause = swapped.error().cause;
        const Reason reason = cause == GeneralError::Cause::StoreBusy ? Reason::StoreInUse
                              : cause == GeneralError::Cause::StoreFull ? Reason::NoSpace
                                                                        : Reason::Failed;
        return RestoreResult(reason, swapped.error().messageOr(QStringLiteral("The swap failed")));
    }
    qCInfo(lcBackup).noquote() << "Database Imported... Copying files...";
    return RestoreResult();
}

} // namespace plumbrook
