#pragma once

#include "platform/store/ObjectStore.h"

#include <QList>
#include <QString>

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

    /** One object of a store's schema (a row of sqlite_master), its SQL with runs of white space made one space. */
    struct SchemaObject
    {
        QString type;
        QString name;
        QString table;
        QString sql;

        friend bool operator==(const SchemaObject &, const SchemaObject &) = default;
    };

    /** The schema of the store open on `handle`; what it read so far and the reason in `error` when it fails. */
    static QList<SchemaObject> schemaOf(sqlite3 *handle, QString *error);
    /** The schema that the app's version `version` made, by its own migration in memory; empty when it cannot be made. */
    static QList<SchemaObject> schemaOfVersion(int version);
    /** The first object of `objects` that the app's schema of `version` does not have (by kind and name). */
    static std::optional<SchemaObject> firstForeignObject(const QList<SchemaObject> &objects, int version);

    /**
     * Refuses a store that is not the app's (throws StoreError), given a connection that reads it
     * and the schema version it holds: one of a shipped version that holds a table (or index,
     * view, trigger) that version never made, or one of no version that is not empty or carries
     * another application's id. An empty file, a new store and an earlier version's store (id 0)
     * pass.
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

    /** The one store context all store work goes through. */
    const std::shared_ptr<ObjectStore> &customManagedContext() const { return m_context; }

    /** Stops accepting work, drains and closes the store. */
    void shutdown();

private:
    std::shared_ptr<ObjectStore> m_context;
};

} // namespace plumbrook
