#pragma once

#include "platform/store/ObjectStore.h"

#include <memory>

namespace plumbrook {

/**
 * The store stack: opens the object store with the app's schema. The process-wide instance is
 * made on first use of shared() (once, thread-safe) over the store file in the state folder;
 * a store that cannot be opened stops the process with "Unresolved error …" and the file is
 * left as it was. Over a file, the constructor returns once the file was read and checked; the
 * schema is set up as the store's first work (a failure there stops the process too).
 */
class PersistenceController
{
public:
    /** The schema this build writes. */
    static constexpr int schemaVersion = 1;

    static PersistenceController &shared();

    /** A controller over a fresh in-memory store, or over `filePath`. Fatal when it cannot open. */
    explicit PersistenceController(bool inMemory, const QString &filePath = QString());

    /** Opens a store with the app's schema; null with a description in `error` when it cannot. */
    static std::shared_ptr<ObjectStore> openStore(const QString &filePath, QString *error = nullptr);
    static std::shared_ptr<ObjectStore> openInMemoryStore();

    /** The one store context all store work goes through. */
    const std::shared_ptr<ObjectStore> &customManagedContext() const { return m_context; }

    /** Stops accepting work, drains and closes the store. */
    void shutdown();

private:
    std::shared_ptr<ObjectStore> m_context;
};

} // namespace plumbrook
