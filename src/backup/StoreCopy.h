#pragma once

#include "backup/RestoreError.h"
#include "platform/store/ObjectStore.h"

#include <QString>

#include <optional>

namespace plumbrook {

/** Why a store copy or a store restore failed. */
struct CopyPersistentStoreErrors
{
    enum class Case {
        InvalidDestination,
        DestinationError,
        DestinationNotRemoved,
        CopyStoreError,
        InvalidSource,
    };

    Case kind;
    QString message;
    /** The disk had no room for the copy. */
    bool noRoom = false;
    /** Another program held a lock on the live store that the work needed. */
    bool busy = false;

    friend bool operator==(const CopyPersistentStoreErrors &, const CopyPersistentStoreErrors &) = default;
};

/** None on success. */
using StoreCopyResult = std::optional<CopyPersistentStoreErrors>;

/**
 * Moving the store between its live file and a folder of store files, with SQLite's own
 * facilities: a copy is one consistent file (VACUUM INTO) made on the store thread between two
 * pieces of store work; a restore copies a file's pages into the live connection with the
 * backup API, in one transaction, so the live store holds either its old or its new content.
 *
 * The functions block until the store thread has done the work: call them off the UI thread.
 */
class StoreCopy
{
public:
    /** The name a store's copy carries in a folder: its own file name. */
    static QString storeFileName(const ObjectStore &store);

    /**
     * Writes a copy of the store into `destination` as storeFileName(). With `overwriting`,
     * whatever is at `destination` is removed first. An in-memory store is skipped (the folder
     * is made, nothing written).
     */
    static StoreCopyResult copyPersistentStores(ObjectStore &store, const QString &destination, bool overwriting);

    /**
     * Replaces the live store's content with `folder`/storeFileName(). Check the file with
     * validate() first: the live store is left as it was when the copy fails.
     */
    static StoreCopyResult restorePersistentStore(ObjectStore &store, const QString &folder);

    /**
     * Whether `file` is a store this build can take over: opened read-only, its schema version is
     * one the app has shipped, its schema is exactly the one that version made (its tables and
     * indexes as the app's migration creates them: no trigger, view or other table), checked
     * before SQLite's integrity check, which it then passes, and its identifiers and file names
     * are texts. Success when it is fit, else why not.
     */
    static RestoreResult validate(const QString &file);

    /**
     * Brings a validated store file of an older schema up to this build's with the app's own
     * migration, and its pages to `pageSize` (the live store's; 0 leaves them), in place: for a
     * staged copy only.
     */
    static RestoreResult bringForward(const QString &file, int pageSize);

    /** On the store thread: the live connection's content replaced by `file`'s (backup API). */
    static StoreCopyResult replaceContent(StoreConnection &connection, const QString &file);
    /** On the store thread: a consistent copy of the live connection written to `file` (new). */
    static StoreCopyResult writeCopy(StoreConnection &connection, const QString &file);
    /** Without a store thread (start-up): `file`'s content copied into the store at `storeFile`. */
    static StoreCopyResult replaceFileContent(const QString &storeFile, const QString &file);
};

} // namespace plumbrook
