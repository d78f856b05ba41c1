#pragma once

#include <QString>

namespace plumbrook {

/**
 * Where the app keeps its state: the per-user app-data location, or $PLUMBROOK_HOME
 * when it is set. Everything else asks here; nothing else reads the environment.
 *
 * The root is resolved once, on first use, so tests set PLUMBROOK_HOME before touching
 * anything. All functions are thread-safe.
 *
 * A root is the app's own when it carries the marker file. The marker is written when the app
 * makes the root (or finds it empty), or finds only its own entries there (a state from before
 * the marker). A folder that holds anything else, such as an existing folder that
 * PLUMBROOK_HOME points at, is never marked: the app still keeps its state there, but the
 * launch cleanup leaves its files alone. The mode of a folder the app did not make is left as
 * it was.
 */
class AppPaths
{
public:
    static constexpr const char *homeVariable = "PLUMBROOK_HOME";
    static constexpr const char *markerName = ".plumbrook-home";
    static constexpr const char *lockName = "Plumbrook.lock";

    /** Where the root is, without creating or marking anything. */
    static QString rootLocation();
    /** The state root, prepared (created with mode 0700 when missing, marked) on first use. */
    static QString root();
    /** Whether the root carries the app's marker. */
    static bool isOwnHome();
    /** root/Documents: photographs, thumbnails, annotations, logo and signature. */
    static QString documents();
    /**
     * root/tmp, private to the app (mode 0700 when the app makes it, a link in its place replaced
     * by makeOwnFolder()): report files and backups.
     */
    static QString temporary();
    /** The object store's file. */
    static QString storeFile();
    /** The key-value store's JSON file. */
    static QString keyValueFile();
    /** The journal a restore keeps while it swaps the state (its presence at launch means one was cut off). */
    static QString restoreJournal();

    /**
     * Makes `path` a folder of the app's own (the temporary folder and the folders in it): a
     * missing one is made private to the user (mode 0700), an existing folder is kept as it is,
     * and a symbolic link in its place is removed first, so that nothing is written where it
     * points (that stays as it was). False when it is not a folder afterwards (a file in its
     * place is left alone).
     */
    static bool makeOwnFolder(const QString &path);

    /** Creates the root, Documents and the temporary folder; false when one cannot be made. */
    static bool ensureCreated();

    /**
     * Prepares `path` as a state root by the rules above and returns whether it is the app's
     * own. Used once for the root; open to tests for any folder.
     */
    static bool prepareRoot(const QString &path);
};

} // namespace plumbrook
