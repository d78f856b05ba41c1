#pragma once

#include "backup/BackupLocations.h"
#include "backup/RestoreError.h"
#include "backup/RestoreSwap.h"
#include "backup/ZipArchiveWriter.h"
#include "foundation/ui/TaskResult.h"
#include "platform/store/ObjectStore.h"

#include <functional>
#include <memory>

namespace plumbrook {

class KeyValueStore;
class NotificationCenter;

/** A backup's outcome: the archive's path, or why not, with the line the user is told under the title. */
class [[nodiscard]] BackupResult : public TaskResult<QString>
{
public:
    BackupResult() = default;
    BackupResult(TaskResult<QString> result, QString reason = {})
        : TaskResult<QString>(std::move(result))
        , m_reason(std::move(reason))
    {
    }

    /** A sentence for the user; empty when only the log says more (error() holds the detail). */
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

/**
 * The backup and the restore of all data. A backup copies the store and the user's settings
 * (BackupSettings) into a private folder, zips Documents (through the user's links) with them
 * under Documents/database/ into temporary/backup/PlumbrookBackup.zip, and removes the copy;
 * Documents itself is only read. A restore checks the whole archive, the store and the settings inside it before it
 * changes anything, stages the documents beside the live ones, then swaps them, the store and
 * the settings in (RestoreSwap). A refused or failed restore leaves the live data as it was and
 * says why.
 *
 * Every call blocks: run it off the UI thread. One backup or restore at a time.
 */
class BackupService
{
public:
    /**
     * `preferences` is the live key-value store over `locations.preferencesFile`. A finished
     * restore is announced on `center`.
     */
    BackupService(std::shared_ptr<ObjectStore> store, BackupLocations locations, KeyValueStore &preferences,
                  NotificationCenter &center);

    /**
     * The archive's path. Fails, naming the file, unless every photograph, thumbnail and
     * drawing that a row names and that exists is in the archive.
     */
    BackupResult generateBackup(const ZipArchiveWriter::Progress &progress = {});

    /**
     * Copies a picked archive to a folder of its own in the temporary folder (so the same name
     * may be picked again) and returns the copy's path. removePickedCopy() removes it.
     */
    TaskResult<QString> copyPickedArchive(const QString &pickedPath);
    void removePickedCopy(const QString &copyPath);

    /** Restores from an archive whose name ends in .zip or .cbz (any case). */
    RestoreResult restoreBackup(const QString &archivePath);

    const BackupLocations &locations() const { return m_locations; }

    /** For tests: the free space the restore may use at a path (default: the file system's). */
    void setFreeSpaceProbe(std::function<qint64(const QString &)> probe) { m_freeSpace = std::move(probe); }
    /** For tests: called at each step of the swap. */
    void setSwapHook(RestoreSwap::StepHook hook) { m_swapHook = std::move(hook); }
    /** For tests: called on a zip worker before it deflates a file (its path) or inflates an entry (its name). */
    void setWorkerHook(std::function<void(const QString &)> hook) { m_workerHook = std::move(hook); }
    /** Threads that deflate and inflate; 0 uses one per core. */
    void setThreads(int threads) { m_threads = threads; }

private:
    RestoreResult stageAndSwap(const QString &archivePath, const QString &stagingName);
    qint64 lockFolderFreeSpace() const;

    std::shared_ptr<ObjectStore> m_store;
    BackupLocations m_locations;
    KeyValueStore &m_preferences;
    NotificationCenter &m_center;
    std::function<qint64(const QString &)> m_freeSpace;
    RestoreSwap::StepHook m_swapHook;
    std::function<void(const QString &)> m_workerHook;
    int m_threads = 0;
};

} // namespace plumbrook
