#pragma once

#include "platform/store/ObjectStore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace plumbrook {

/**
 * The store stack: opens the object store with the app's schema. The process-wide instance is
 * made on first use of shared() (once, thread-safe) over the store file in the state folder.
 * Over a file, the constructor returns at once: opening, checking and setting up the file is
 * the store's first work. A store that cannot be opened there refuses all work and is left as it
 * was; waitUntilReady() tells "Unresolved error …", and the launch stops on it.
 */
class PersistenceController
{
public:
    /** The schema this build writes. Every version up to it has shipped. */
    static constexpr int schemaVersion = 1;

    /**
     * Brings a store's schema from `fromVersion` (0 for an empty store) to `toVersion`, the schema
     * that version of the app wrote, with the steps the app migrates with. Throws StoreError.
     */
    static void migrate(StoreConnection &connection, int fromVersion, int toVersion = schemaVersion);

    /**
     * A store's identity, kept in the file's header (StoreConnection::applicationId()): a random
     * number that a store is given when it is made, and that the folders of the files it writes
     * carry too, so that the launch cleanup only ever compares files with the store that wrote
     * them. 0 in a store made by a version before identities. Not a schema change: copies and
     * backups of the store keep it.
     */
    static int newStoreIdentity();

    /**
     * One object of a store's schema (a row of sqlite_master), its SQL with runs of white space made
     * one space; a table's columns too.
     */
    struct SchemaObject
    {
        QString type;
        QString name;
        QString table;
        QString sql;
        QStringList columns;

        friend bool operator==(const SchemaObject &, const SchemaObject &) = default;
    };

    /** Why the app cannot work on a store's schema. */
    struct SchemaFault
    {
        enum class Kind {
            /** An object the app never makes: `what` is its kind and name ("table notes"). */
            ForeignObject,
            /** Another application's id in a store of no schema version: `what` is the id. */
            ForeignApplicationId,
            /** The app's store without one of its tables or columns: `what` names it ("table IssueImageDataModel"). */
            Lacking,
        };
        Kind kind;
        QString what;
    };

    /** The schema of the store open on `handle`; what it read so far and the reason in `error` when it fails. */
    static QList<SchemaObject> schemaOf(sqlite3 *handle, QString *error);
    /** The schema that the app's version `version` made, by its own migration in memory; empty when it cannot be made. */
    static QList<SchemaObject> schemaOfVersion(int version);

    /**
     * The one rule by which the launch takes a store and the restore an archive's store, given its
     * schema `objects`, the schema version and the application id it holds. A store of a version
     * (1 up to the one given) holds that version's tables with their columns; besides them, only
     * what SQLite makes itself (its statistics, sequences and the indexes of keys) and indexes on
     * those tables, anyone's: they hold no data and run no code (a user's unique index may make a
     * save fail, which then says so, as any failed save does). A table, view or trigger the
     * app never makes is another program's. A store of no version holds nothing but what SQLite
     * makes itself, and no application id. The schema of `version` must be one schemaOfVersion()
     * can make.
     */
    static std::optional<SchemaFault> schemaFault(const QList<SchemaObject> &objects, int version, int applicationId);

    /**
     * Refuses a store the app cannot work on (throws StoreError), given a connection that reads it
     * and the schema version it holds, by schemaFault(): another program's database, or the app's
     * own store without one of its tables or columns, as a damaged store. An empty file, a new
     * store and an earlier version's store (id 0) pass.
     */
    static void refuseForeignStore(StoreConnection &connection, int version);

    static PersistenceController &shared();

    /** A controller over a fresh in-memory store, or over `filePath`. Fatal when it cannot open. */
    explicit PersistenceController(bool inMemory, const QString &filePath = QString());

    /** Opens a store with the app's schema; null with a description in `error` when it cannot. */
    static std::shared_ptr<ObjectStore> openStore(const QString &filePath, QString *error = nullptr);
    static std::shared_ptr<ObjectStore> openInMemoryStore();

    /** Waits for the store's first work; "Unresolved error …" when the store cannot be used. */
    std::optional<QString> waitUntilReady() const;
    /** Waits as waitUntilReady(): whether the store was refused because the app may not write to it. */
    bool refusedAsReadOnly() const { return m_context->refusedAsReadOnly(); }

    /** The one store context all store work goes through. */
    const std::shared_ptr<ObjectStore> &customManagedContext() const { return m_context; }

    /** Stops accepting work, drains and closes the store. */
    void shutdown();

private:
    std::shared_ptr<ObjectStore> m_context;
};

} // namespace plumbrook
