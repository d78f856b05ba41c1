#pragma once

#include "platform/store/StoreConnection.h"

#include <QFuture>
#include <QMutex>
#include <QPromise>
#include <QString>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>

namespace plumbrook {

/** How to open a store: its file (empty for memory only) and how to bring its schema up to date. */
struct StoreOptions
{
    /** The database file; an empty path keeps the store in memory only. */
    QString filePath;
    /** The schema version this build writes, kept in PRAGMA user_version. */
    int schemaVersion = 0;
    /**
     * Brings a store at `fromVersion` (0 for a new file) up to schemaVersion. Runs inside one
     * transaction on the store thread; throwing StoreError rolls the migration back.
     */
    std::function<void(StoreConnection &, int fromVersion)> migrate;
    /**
     * Refuses a file that is not a store of this kind (throws StoreError), before anything writes
     * to it: given a connection that reads the file and the schema version it holds (never above
     * schemaVersion). Asked first over a view of the file that creates and changes nothing beside
     * it, then again over the opened connection, which also reads what the write-ahead log holds.
     */
    std::function<void(StoreConnection &, int version)> refuseForeign;
    /**
     * When set, open() returns at once, and opening and checking the file, the journal mode and
     * the migration run as the store's first work, while the caller goes on. Should any of that
     * fail, this is called with a description on the store thread, and the store refuses all
     * work from then on.
     */
    std::function<void(const QString &description)> setupFailedInBackground;
};

/**
 * The object store: one SQLite connection owned by one thread, the store thread. All store
 * work runs there, one piece at a time, in the order it was posted.
 *
 * Threading: perform() may be called from any thread. Called from the store thread itself it
 * runs the work inline and returns a finished future, so store work may call other store work.
 * Never block the store thread on a future that needs the store thread or the thread pool to
 * finish first.
 *
 * Errors: whatever the work throws goes into its future, wherever perform() was called from; it
 * never reaches the caller of perform() itself. result() (and await) rethrows it.
 *
 * Lifetime: shutdown() (also run by the destructor) stops accepting work, runs what is queued,
 * closes the connection and joins the thread. Work posted after that gets a cancelled future.
 */
class ObjectStore
{
public:
    /**
     * Opens the store synchronously (its setup may finish in the background, see StoreOptions).
     * Returns null with a description in `error` when it cannot.
     */
    static std::shared_ptr<ObjectStore> open(const StoreOptions &options, QString *error = nullptr);

    ~ObjectStore();
    ObjectStore(const ObjectStore &) = delete;
    ObjectStore &operator=(const ObjectStore &) = delete;

    /**
     * Runs `work(StoreConnection &)` on the store thread and returns a future of its result.
     * Work should turn its StoreErrors into results; anything it throws ends the future with that
     * exception, on the store thread too.
     */
    template <typename Work>
    auto perform(Work &&work) -> QFuture<std::invoke_result_t<Work &, StoreConnection &>>;

    bool isStoreThread() const { return std::this_thread::get_id() == m_core->threadId; }
    bool isInMemory() const { return m_filePath.isEmpty(); }
    /** The database file, empty for an in-memory store. */
    QString filePath() const { return m_filePath; }
    /**
     * The schema version the store had when it was opened: 0 when this open created it (a new,
     * empty or missing file, or memory, or a file that could not be opened), so it cannot know
     * about files written before. Waits for the file to be opened when that is still going on.
     */
    int openedAtVersion() const;
    /**
     * Waits until the file has been opened and checked. With the setup in the background, a file
     * that cannot be opened has been reported through setupFailedInBackground by then.
     */
    void waitUntilOpened() const;
    /**
     * Waits until the store's first work (opening, checking and setting up the file) has ended:
     * empty when the store is ready, else why it is not (the store then refuses all work).
     */
    QString waitUntilSetUp() const;
    /** Waits as waitUntilSetUp(): whether the store was refused because the app may not write to it. */
    bool refusedAsReadOnly() const;

    void shutdown();

private:
    /** What the store thread shares with the object: it outlives the object while the thread drains. */
    struct Core
    {
        QMutex mutex;
        QWaitCondition wake;
        std::deque<std::function<void()>> queue;
        bool accepting = true;
        std::unique_ptr<StoreConnection> connection;
        std::thread::id threadId;
        /** Set by the setup: the next work is the first, after which the cache takes its working size. */
        bool firstWorkNext = false;

        bool enqueue(std::function<void()> task);
        void run();
        /** Stops accepting work and drops what is queued: its futures end cancelled. */
        void refuseWork();
    };

    /** How the store's first work ended: empty, or why the store refuses work. */
    struct SetUp
    {
        QString failure;
        bool readOnly = false;
    };

    explicit ObjectStore(QString filePath);

    QString m_filePath;
    std::shared_future<int> m_openedAtVersion;
    std::shared_future<SetUp> m_setUp;
    std::shared_ptr<Core> m_core;
    std::thread m_thread;
};

template <typename Work>
auto ObjectStore::perform(Work &&work) -> QFuture<std::invoke_result_t<Work &, StoreConnection &>>
{
    using Result = std::invoke_result_t<Work &, StoreConnection &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    Core *core = m_core.get();
    auto run = [core, promise, work = std::forward<Work>(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work(*core->connection);
            else
                promise->addResult(work(*core->connection));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    };
    if (isStoreThread()) {
        run();
        return future;
    }
    if (!core->enqueue(std::move(run))) {
        future.cancel();
        promise->finish();
    }
    return future;
}

} // namespace plumbrook
