#include "backup/RestoreSwap.h"

#include "backup/BackupLogging.h"
#include "backup/StoreCopy.h"
#include "backup/ZipArchiveWriter.h"
#include "foundation/files/FileUtility.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WholeFileLeftovers.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <cstdio>
#include <optional>

#include <utime.h>

namespace plumbrook {

namespace {

const QLatin1String swappingPhase("swapping");
const QLatin1String committedPhase("committed");
// Earlier versions named the staging folder "restore-<uuid>"; a journal they left still names it.
const QLatin1String earlierStagingPrefix("restore-");

struct Journal
{
    QString phase;
    QString stagingName;
    QStringList items;
    /** The swap replaces the settings file. */
    bool preferences = false;
    /** There was a settings file before, copied to the staging folder. */
    bool hadPreferences = false;
};

bool writeJournal(const QString &path, const Journal &journal)
{
    QJsonObject object;
    object.insert(QStringLiteral("phase"), journal.phase);
    object.insert(QStringLiteral("staging"), journal.stagingName);
    object.insert(QStringLiteral("items"), QJsonArray::fromStringList(journal.items));
    object.insert(QStringLiteral("preferences"), journal.preferences);
    object.insert(QStringLiteral("hadPreferences"), journal.hadPreferences);
    return writeWholeFile(path, QJsonDocument(object).toJson());
}

std::optional<Journal> readJournal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    Journal journal;
    journal.phase = object.value(QStringLiteral("phase")).toString();
    journal.stagingName = object.value(QStringLiteral("staging")).toString();
    for (const QJsonValue &item : object.value(QStringLiteral("items")).toArray())
        journal.items.append(item.toString());
    journal.preferences = object.value(QStringLiteral("preferences")).toBool();
    journal.hadPreferences = object.value(QStringLiteral("hadPreferences")).toBool();
    const bool plainNames = std::all_of(journal.items.cbegin(), journal.items.cend(), FileUtility::isPlainFileName);
    if ((journal.phase != swappingPhase && journal.phase != committedPhase)
        || !(isTemporaryName(journal.stagingName) || journal.stagingName.startsWith(earlierStagingPrefix))
        || !FileUtility::isPlainFileName(journal.stagingName) || !plainNames)
        return std::nullopt;
    return journal;
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool move(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    qCWarning(lcBackup) << "Could not move" << from << "to" << to;
    return false;
}

/** Gives the staged files a modification time after every earlier read of the store's rows. */
void touchStagedFiles(const QString &folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::utime(QFile::encodeName(it.next()).constData(), nullptr);
}

/**
 * Puts each item back where it was: a staged item that went into Documents goes back to
 * staging, then the live item set aside comes back. Safe to repeat. True when all are back.
 */
bool moveBack(const QString &documents, const QString &staging, const QStringList &items)
{
    bool complete = true;
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const QString live = documents + QLatin1Char('/') + *it;
        const QString staged = staging + QLatin1Char('/') + QLatin1String(RestoreSwap::stagedDocumentsFolder) + QLatin1Char('/') + *it;
        const QString previous = staging + QLatin1Char('/') + QLatin1String(RestoreSwap::previousFolder) + QLatin1Char('/') + *it;
        if (!exists(staged) && exists(live) && !move(live, staged)) {
            complete = false;
            continue;
        }
        if (exists(previous) && (exists(live) || !move(previous, live)))
            complete = false;
    }
    return complete;
}

void removeOwnFolder(const QString &path)
{
    if (!FileUtility::removeItemIfExists(path))
        qCWarning(lcBackup) << "Could not remove" << path;
}

/** A copy written and synced before the journal names it. */
bool copyDurably(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    return source.error() == QFileDevice::NoError && writeWholeFile(to, bytes);
}

/** The settings file as it was before the swap: its copy renamed back, or none when there was none. Safe to repeat. */
bool putBackPreferences(const QString &preferencesFile, const QString &staging, bool hadPreferences)
{
    const QString copy = staging + QLatin1Char('/') + QLatin1String(RestoreSwap::previousPreferencesFile);
    if (exists(copy))
        return move(copy, preferencesFile);
    if (!hadPreferences && exists(preferencesFile))
        return QFile::remove(preferencesFile);
    return true;
}

/** A store copy's failure as the swap reports it: a busy store or a full disk says so. */
GeneralError swapFailure(const CopyPersistentStoreErrors &failed)
{
    const GeneralError::Cause cause = failed.busy     ? GeneralError::Cause::StoreBusy
                                      : failed.noRoom ? GeneralError::Cause::StoreFull
                                                      : GeneralError::Cause::Other;
    return GeneralError(failed.message, cause);
}

} // namespace

QString RestoreSwap::stagingPath(const BackupLocations &locations, const QString &stagingName)
{
    return locations.temporary + QLatin1Char('/') + stagingName;
}

TaskResult<void> RestoreSwap::run(StoreConnection &connection, const BackupLocations &locations, const RestorePlan &plan,
                                  KeyValueStore &preferences, const StepHook &hook)
{
    const QString staging = stagingPath(locations, plan.stagingName);
    const QString stagedDocuments = staging + QLatin1Char('/') + QLatin1String(stagedDocumentsFolder);
    const QString previous = staging + QLatin1Char('/') + QLatin1String(previousFolder);
    const QString previousStore = staging + QLatin1Char('/') + QLatin1String(previousStoreFile);
    auto step = [&hook, count = 0]() mutable {
        if (hook)
            hook(count);
        ++count;
    };

    if (const StoreCopyResult copied = StoreCopy::writeCopy(connection, previousStore))
        return TaskResult<void>::failure(swapFailure(*copied));
    const bool swapsPreferences = plan.preferences.has_value();
    const bool hadPreferences = swapsPreferences && exists(locations.preferencesFile);
    if (hadPreferences
        && !copyDurably(locations.preferencesFile, staging + QLatin1Char('/') + QLatin1String(previousPreferencesFile)))
        return TaskResult<void>::failure(QStringLiteral("Could not keep a copy of the settings"));
    const QHash<QString, KeyValueStore::Value> previousPreferences = preferences.values(plan.preferenceKeys);
    touchStagedFiles(stagedDocuments);
    if (!makeFolders(previous) || !makeFolders(locations.documents))
        return TaskResult<void>::failure(QStringLiteral("Could not prepare the swap"));
    Journal journal{swappingPhase, plan.stagingName, plan.items, swapsPreferences, hadPreferences};
    if (!writeJournal(locations.journalFile, journal))
        return TaskResult<void>::failure(QStringLiteral("Could not write the restore journal"));
    step();

    auto rollBack = [&](const GeneralError &why) {
        if (moveBack(locations.documents, staging, plan.items))
            QFile::remove(locations.journalFile);
        else
            qCCritical(lcBackup) << "Restore not undone in full; the next launch finishes it";
        return TaskResult<void>::failure(why);
    };
    // Once the store is replaced, a failure puts it back first; the folders follow.
    auto rollBackStore = [&](const GeneralError &why) {
        if (const StoreCopyResult undone = StoreCopy::replaceContent(connection, previousStore)) {
            qCCritical(lcBackup) << "Store not put back:" << undone->message;
            return TaskResult<void>::failure(why);
        }
        return rollBack(why);
    };

    for (const QString &name : plan.items) {
        const QString live = locations.documents + QLatin1Char('/') + name;
        if (exists(live)) {
            if (!move(live, previous + QLatin1Char('/') + name))
                return rollBack(GeneralError(QStringLiteral("Could not set aside ") + name));
            step();
        }
        if (!move(stagedDocuments + QLatin1Char('/') + name, live))
            return rollBack(GeneralError(QStringLiteral("Could not move in ") + name));
        step();
    }

    if (const StoreCopyResult replaced = StoreCopy::replaceContent(connection, plan.stagedStore))
        return rollBack(swapFailure(*replaced));
    step();

    if (swapsPreferences) {
        if (!preferences.replace(plan.preferenceKeys, *plan.preferences))
            return rollBackStore(GeneralError(QStringLiteral("Could not write the settings")));
        step();
    }

    // The restored files were unpacked unsynced: they and their moves into place reach the disk
    // before the journal says the swap is done, after which the previous files go.
    QString unsynced;
    const bool onDisk = syncFileSystemOf(locations.documents, &unsynced);
    journal.phase = committedPhase;
    if (!onDisk || !writeJournal(locations.journalFile, journal)) {
        // Without the mark the next launch would undo the swap: undo it now, whole.
        if (swapsPreferences && !preferences.replace(plan.preferenceKeys, previousPreferences))
            qCCritical(lcBackup) << "Settings not put back; the next launch puts them back";
        return rollBackStore(GeneralError(onDisk ? QStringLiteral("Could not write the restore journal")
                                                 : QStringLiteral("Could not write the restored files to the disk: ") + unsynced));
    }
    step();
    return TaskResult<void>::success();
}

void RestoreSwap::finish(const BackupLocations &locations, const QString &stagingName)
{
    removeOwnFolder(stagingPath(locations, stagingName));
    QFile::remove(locations.journalFile);
}

namespace {

/**
 * The working folders of backups and restores in the temporary folder: each holds only copies
 * (of an archive, of the store, of what an archive gave) until a journal names it. Folders of
 * earlier versions' names ("restore-…", "import-…", "backup-work-…") are left alone: a person's
 * may be named so too.
 */
QStringList leftoverFolders(const BackupLocations &locations)
{
    QStringList names = QDir(locations.temporary).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    names.removeIf([](const QString &name) { return !isTemporaryName(name); });
    return names;
}

bool hasArchiveLeftovers(const BackupLocations &locations)
{
    const QStringList names = QDir(locations.archiveFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    return std::any_of(names.cbegin(), names.cend(), [](const QString &name) { return isTemporaryName(name); });
}

} // namespace

void RestoreSwap::resolvePending(const BackupLocations &locations)
{
    // The usual launch: nothing to finish, and no lock file to write and sync on the way to
    // the first frame.
    if (!QFileInfo::exists(locations.journalFile) && leftoverFolders(locations).isEmpty() && !hasArchiveLeftovers(locations))
        return;
    // A live holder is another copy of the app in the middle of a backup or restore; a holder
    // that died leaves a stale lock, which tryLock() takes over.
    QLockFile lock(locations.lockFile());
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        qCWarning(lcBackup) << "A backup or restore is running elsewhere; its files are left alone";
        return;
    }
    QString keep;
    if (QFileInfo::exists(locations.journalFile)) {
        const std::optional<Journal> journal = readJournal(locations.journalFile);
        if (!journal) {
            qCCritical(lcBackup) << "Unreadable restore journal left as it is:" << locations.journalFile;
            return;
        }
        const QString staging = stagingPath(locations, journal->stagingName);
        if (journal->phase == committedPhase) {
            qCInfo(lcBackup) << "Finishing a restore";
            finish(locations, journal->stagingName);
        } else {
            qCWarning(lcBackup) << "Undoing a restore that was interrupted";
            const QString previousStore = staging + QLatin1Char('/') + QLatin1String(previousStoreFile);
            bool undone = moveBack(locations.documents, staging, journal->items);
            if (!locations.storeFile.isEmpty() && QFileInfo::exists(previousStore)) {
                if (const StoreCopyResult put = StoreCopy::replaceFileContent(locations.storeFile, previousStore)) {
                    qCCritical(lcBackup) << "Store not put back:" << put->message;
                    undone = false;
                }
            }
            if (journal->preferences && !putBackPreferences(locations.preferencesFile, staging, journal->hadPreferences)) {
                qCCritical(lcBackup) << "Settings not put back:" << locations.preferencesFile;
                undone = false;
            }
            if (undone)
                finish(locations, journal->stagingName);
            else
                keep = journal->stagingName;
        }
    }
    // Leftovers are removed from the app's own temporary folder only, never through a link.
    if (!AppPaths::makeOwnFolder(locations.temporary))
        return;
    for (const QString &name : leftoverFolders(locations)) {
        if (name != keep)
            removeOwnFolder(locations.temporary + QLatin1Char('/') + name);
    }
    ZipArchiveWriter::removeLeftovers(locations.archivePath());
}

} // namespace plumbrook
