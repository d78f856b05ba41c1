#pragma once

#include "foundation/repositories/SettingRepository.h"
#include "foundation/ui/TaskResult.h"
#include "platform/files/WholeFileLeftovers.h"
#include "platform/store/ObjectStore.h"

#include <QDateTime>
#include <QFuture>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

namespace plumbrook {

class FileUtility;

/** What one cleanup run found and moved aside. */
struct CleanupStatistics
{
    /** Photograph rows left after the orphan pass. */
    qsizetype imageRows = 0;
    qsizetype imagesInFolder = 0;
    qsizetype thumbsInFolder = 0;
    /** Photographs moved to the quarantine. */
    qsizetype deletedImages = 0;
    /** Thumbnails moved to the quarantine. */
    qsizetype deletedThumbs = 0;
    /** Drawings moved to the quarantine. */
    qsizetype deletedDrawings = 0;
    /** Why the file pass left every file alone; empty when it ran. */
    QString skipped;
    /** Why the pass left the files of a folder alone, one line a folder; empty when it cleaned all three. */
    QStringList foldersLeftAlone;
    /** Temporary files of writes that ended before their rename, removed. */
    qsizetype removedLeftovers = 0;

    friend bool operator==(const CleanupStatistics &, const CleanupStatistics &) = default;
};

/** Where the cleanup works, and its clock. */
struct CleanupEnvironment
{
    /** The Documents folder. */
    QString documents;
    /** Where unreferenced files are moved: one folder per run, named by its UTC time. */
    QString quarantine;
    /** Whether the state folder carries the app's marker (AppPaths::isOwnHome()). */
    bool ownHome = false;
    /**
     * The kept changes' file: the thumbnails it keeps rows for (owed while the store was busy) are
     * left where they are, as if a row named them. Read once a run on the store thread, just
     * before the rows.
     */
    QString keptChanges;
    /**
     * The folders besides the three where the app writes files whole (the state folder, appImages,
     * the temporary folder): what interrupted writes left there is removed, as in the three. The
     * folders inside them are left to their owners.
     */
    QStringList writtenFolders;
    /**
     * When this run of the app started: a temporary file modified after it may be one a write of
     * this run is still using (the first screens already work while the cleanup runs).
     */
    QDateTime launchedAt = processStartTime();
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

    /**
     * The folders of `files`: Documents and quarantine under its temporary folder; the app's kept
     * changes, and the folders it writes files in.
     */
    static CleanupEnvironment of(const FileUtility &files);
};

/** Removes rows and files that lost their owner. */
class ResourceCleanupWorker
{
public:
    virtual ~ResourceCleanupWorker() = default;
    virtual QFuture<TaskResult<CleanupStatistics>> cleanupObsoleteResources() = 0;
};

/**
 * The launch cleanup. First the rows: issues without a project, then photographs without an
 * issue. Then the files that no row names, which are moved to the quarantine (never deleted):
 * photographs in Documents/images and thumbnails in Documents/thumb, each thumbnail with its
 * drawing in Documents/annotations unless a row still names the drawing's photograph (an orphan
 * photograph keeps its drawing). Quarantine runs older than quarantineDays are purged. Logs its
 * statistics, and why it left rows or files alone.
 *
 * The row pass removes only rows whose owner reference is null, as the store leaves them when
 * their owner goes. A row that names an owner the store does not hold was not written as the app
 * writes them: it is left alone (and said), and keeps its files.
 *
 * "The store does not name this file" only means "orphan" when the store wrote the file. Each
 * store is given an identity when it is made (a store made before identities at its first run),
 * and each of the three folders carries a record (FileUtility::storeIdentityFile): the identity
 * of the store whose files it holds, and the files it held when that store took it over. A store
 * takes over a folder that carries another identity or none the first time it meets it (a store
 * made at this launch included): the files there that none of its rows names, or that a row its
 * orphan pass removed named, are inherited, and stay where they are for good; everything else
 * in the folder is the store's. So a store that was lost and made again never takes the old one's
 * files for orphans, while the new one's own files are cleaned as ever, and a stray file in a
 * folder of an earlier version stays without keeping the folder from being cleaned. Ownership
 * follows the rows: an inherited file that a row comes to name is the store's from then on.
 * A record ends with the number of names it holds; one that does not (cut short by a copy or by
 * a rewrite on a file system whose rename is not atomic, or an earlier version's) may list only
 * some of the files it keeps, so its folder is taken over anew: every file there that no row
 * names stays, and the record then written is cleaned against from the next launch on.
 *
 * No file is moved (and the log says why) when:
 *  - the state folder does not carry the app's marker (a folder the app did not make);
 *  - Documents, images, thumb or annotations is a symbolic link or not a folder (a link in place
 *    of the quarantine is replaced by a folder of the app's own);
 *  - the store was created at this launch (a new, empty or missing file);
 *  - a row names a photograph or thumbnail by something other than a plain file name.
 * In the first two cases the file pass writes and removes nothing at all. Otherwise every unnamed file goes to the quarantine, all of them if need be: the photographs
 * of a deleted project are orphans however many they are, and stay undoable for 30 days.
 *
 * Even then only a regular file directly inside one of the three folders, named as the app
 * names its files (a UUID with ".jpeg", or ".annot" for drawings) or as an earlier version's
 * interrupted write of one left it ("<name>." and six letters or digits), and older than the rows
 * it was compared with, is moved: never a folder, a link or anything else.
 *
 * The one file deleted outright, unless the state folder is not the app's or a folder is a link:
 * in the three folders and the writtenFolders, a regular file with the name of the app's writer's
 * temporary files (isTemporaryName(), which no one else gives a file) that a write ending before
 * its rename left, once it is older than this run of the app and unless a row names it.
 *
 * Rows are read on the store thread; folders are listed and files moved on the pool. The
 * worker keeps no state between runs; the folders' records do.
 */
class ResourceCleanupWorkerImpl : public ResourceCleanupWorker
{
public:
    static constexpr int quarantineDays = 30;

    ResourceCleanupWorkerImpl(std::shared_ptr<ObjectStore> context, std::shared_ptr<SettingRepository> settingRepositor,
                              CleanupEnvironment environment);

    /** Deletes issue rows without a project, then photograph rows without an issue (the run's first step). */
    QFuture<TaskResult<void>> deleteOrphanRecords();
    QFuture<TaskResult<CleanupStatistics>> cleanupObsoleteResources() override;

    const std::shared_ptr<ObjectStore> &context() const { return m_context; }

private:
    std::shared_ptr<ObjectStore> m_context;
    std::shared_ptr<SettingRepository> m_settingRepositor;
    CleanupEnvironment m_environment;
};

} // namespace plumbrook
