#pragma once

#include "backup/BackupLocations.h"
#include "foundation/ui/TaskResult.h"
#include "platform/store/StoreConnection.h"

#include <QStringList>

#include <functional>

namespace plumbrook {

/** A checked restore, staged and ready to be swapped in. */
struct RestorePlan
{
    /** The staging folder's name inside the temporary folder ("restore-<uuid>"). */
    QString stagingName;
    /** The top-level Documents items that the archive replaces, staged in staging/Documents. */
    QStringList items;
    /** The staged store file, already checked. */
    QString stagedStore;
};

/**
 * Swaps a staged restore in, so that at any moment either the old or the new state can be
 * put back whole. On the store thread, with no other store work in between:
 *
 *  1. the live store is copied to staging/previous.sqlite;
 *  2. a journal naming the staging folder and the items is written durably;
 *  3. each live item is renamed into staging/previous, and its staged namesake into Documents;
 *  4. the staged store's pages replace the live store's in one transaction (backup API);
 *  5. the journal is marked committed.
 *
 * A failure in 3 or 4 moves the folders back (the store is unchanged: step 4 is atomic).
 * resolvePending(), run at start-up before the store opens, undoes a swap that a crash
 * interrupted before step 5 (folders back, store from previous.sqlite) or finishes one that
 * passed it; then the staging folder and the journal go.
 */
class RestoreSwap
{
public:
    /** Called after each step that changes live state, with its number; for tests that crash there. */
    using StepHook = std::function<void(int step)>;

    static constexpr const char *stagingPrefix = "restore-";
    static constexpr const char *stagedDocumentsFolder = "Documents";
    static constexpr const char *previousFolder = "previous";
    static constexpr const char *previousStoreFile = "previous.sqlite";

    static QString stagingPath(const BackupLocations &locations, const QString &stagingName);

    static TaskResult<void> run(StoreConnection &connection, const BackupLocations &locations,
                                const RestorePlan &plan, const StepHook &hook = {});

    /** Removes the committed swap's staging folder and journal. Off the store thread. */
    static void finish(const BackupLocations &locations, const QString &stagingName);

    /**
     * At start-up, before the store is opened: puts back the old state of an interrupted swap or
     * finishes a committed one, and removes staging folders that no journal names. Does nothing
     * while a live process holds the backup lock.
     */
    static void resolvePending(const BackupLocations &locations);
};

} // namespace plumbrook
