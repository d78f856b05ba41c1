#pragma once

#include "platform/store/ObjectStore.h"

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
