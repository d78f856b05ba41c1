#pragma once

#include <QString>

namespace plumbrook {

/**
 * Where the app keeps its state: the per-user app-data location, or $PLUMBROOK_HOME
 * when it is set. Everything else asks here; nothing else reads the environment.
 *
 * The root is resolved once, on first use, so tests set PLUMBROOK_HOME before touching
 * anything. All functions are thread-safe.
 */
class AppPaths
{
public:
    static constexpr const char *homeVariable = "PLUMBROOK_HOME";

    /** The state root, created with mode 0700 when missing. */
    static QString root();
    /** root/Documents: photographs, thumbnails, annotations, logo and signature. */
    static QString documents();
    /** root/tmp, private to the app (mode 0700): report files and backups. */
    static QString temporary();
    /** The object store's file. */
    static QString storeFile();
    /** The key-value store's JSON file. */
    static QString keyValueFile();

    /** Creates the root, Documents and the temporary folder; false when one cannot be made. */
    static bool ensureCreated();
};

} // namespace plumbrook
