#pragma once

#include "backup/BackupLocations.h"
#include "foundation/ui/TaskResult.h"
#include "platform/keyvalue/KeyValueStore.h"
#include "platform/store/StoreConnection.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

namespace plumbrook {

/** A checked restore, staged and ready to be swapped in. */
struct RestorePlan
{
    /** The staging folder's name inside the temporary folder: the writer's temporary name of "restore". */
    QString stagingName;
    /** The top-level Documents items that the archive replaces, staged in staging/Documents. */
    QStringList items;
    /** The staged store file, already checked. */
    QString stagedStore;
    /** The settings keys the archive speaks for, and their values (a key without one is removed). */
    QStringList preferenceKeys;
    /** None when the archive carries no settings: the live ones stay. */
    std::optional<QHash<QString, KeyValueStore::Value>> preferences;
};

/**
 * Swaps a staged restore in, so that at any moment either the old or the new state can be
 * put back whole. On the store thread, with no other store work in between:
 *
 *  1. the live store is copied to staging/previous.sqlite, and the live settings file to
 *     staging/previous-preferences.json;
 *  2. a journal naming the staging folder and the items is written durably;
 *  3. each live item is renamed into staging/previous, and its staged namesake into Documents;
 *  4. the staged store's pages replace the live store's in one transaction (backup API);
 *  5. the archive's settings replace the live ones, in memory and in one atomic write of the file;
 *  6. the journal is marked committed.
 *
 * A failure in 3 to 6 puts back what was done (steps 4 and 5 are atomic each). resolvePending(),
 * run at start-up before the store and the settings are opened, undoes a swap that a crash
 * interrupted before step 6 (folders back, store from previous.sqlite, settings file from its
 * copy) or finishes one that passed it; then the staging folder and the journal go.
 */
class RestoreSwap
{
public:
    /** Called after each step that changes live state, with its number; for tests that crash there. */
    using StepHook = std::function<void(int step)>;

    static constexpr const char *stagedDocumentsFolder = "Documents";
    static constexpr const char *previousFolder = "previous";
    static constexpr const char *previousStoreFile = "previous.sqlite";
    static constexpr const char *previousPreferencesFile = "previous-preferences.json";

    static QString stagingPath(const BackupLocations &locations, const QString &stagingName);

    /** `preferences` is the live key-value store over `locations.preferencesFile`. */
    static TaskResult<void> run(StoreConnection &connection, const BackupLocations &locations, const RestorePlan &plan,
                                KeyValueStore &preferences, const StepHook &hook = {});

    /** Removes the committed swap's staging folder and journal. Off the store thread. */
    static void finish(const BackupLocations &locations, const QString &stagingName);

    /**
     * At start-up, before the store and the settings are opened: puts back the old state of an
     * interrupted swap or finishes a committed one, and removes the working folders that no
     * journal names and what killed backups left beside the archive: only what carries the
     * writer's temporary name (isTemporaryName()). Does nothing while a live process holds the
     * backup lock.
     */
    static void resolvePending(const BackupLocations &locations);
};

} // namespace plumbrook
