#include "platform/store/ObjectStore.h"

#include "platform/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

#include <future>
#include <utility>

namespace plumbrook {

namespace {

QString describe(sqlite3 *handle, int rc)
{
    return handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Another connection on the same file (a copy of the app on the same state, a backup) holds the
// write lock for a moment; wait for it rather than fail the save.
constexpr int busyTimeoutMs = 5000;

/**
 * The page cache while the file is checked and first read. Both read each page about once, and
 * a page read again costs less than a page of new cache memory (a page fault). The check and the
 * launch's first read in 0.8x the time; the rows drawn in 0.96x (coldstart_bench, 2 cores).
 */
void useOpeningCache(StoreConnection &connection)
{
    connection.execute("PRAGMA cache_size = 50");
}

/** SQLite's default page cache (2,000 KiB), for the work that follows. */
void useWorkingCache(StoreConnection &connection)
{
    connection.execute("PRAGMA cache_size = -2000");
}

/**
 * Refuses a damaged store before anything reads rows from it or writes to it: a corrupt page
 * would otherwise read as missing rows and take new ones.
 */
void checkIntegrity(StoreConnection &connection)
{
    QStringList problems;
    try {
        Statement check = connection.prepare("PRAGMA quick_check(3)");
        while (check.step()) {
            const QString line = check.requiredText(0);
            if (line != QLatin1String("ok"))
                problems.append(line);
        }
    } catch (const StoreError &error) {
        problems.append(error.message());
    }
    if (!problems.isEmpty())
        throw StoreError(SQLITE_CORRUPT, QStringLiteral("The store is damaged (%1)").arg(problems.join(QStringLiteral("; "))));
}

/**
 * Refuses a store whose file, or one of the files SQLite keeps beside it, is a link: SQLite would
 * write the file it points at (and put its journals beside that one).
 */
void refuseLinks(const QString &filePath)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString path = filePath + QLatin1String(suffix);
        if (QFileInfo(path).isSymLink())
            throw StoreError(SQLITE_CANTOPEN,
                             QStringLiteral("%1 is a symbolic link, and the app does not write through links").arg(path));
    }
}

/** The schema version `connection`'s file holds; throws StoreError for a file that is not a database. */
int readVersion(StoreConnection &connection)
{
    // Reading the schema first: a file that is not a database fails here, before anything writes.
    {
        Statement probe = connection.prepare("PRAGMA schema_version");
        probe.step();
    }
    return connection.userVersion();
}

/**
 * Whether closing `connection` leaves its write-ahead log and the log's index as they are, rather
 * than folding the log into the file and removing both.
 */
void keepLogOnClose(StoreConnection &connection, bool keep)
{
    sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
}

/** Refuses a file of a newer schema, or one that the options find foreign; throws StoreError. */
void refuseUnknown(StoreConnection &connection, const StoreOptions &options, int version)
{
    if (version > options.schemaVersion) {
        throw StoreError(SQLITE_CANTOPEN,
                         QStringLiteral("The store was written by a newer version of the app "
                                        "(schema %1, this build knows %2)")
                             .arg(version)
                             .arg(options.schemaVersion));
    }
    if (options.refuseForeign)
        options.refuseForeign(connection, version);
}

/** A look at a store file that changes nothing, and whether it saw all the store holds. */
struct Untouched
{
    std::unique_ptr<StoreConnection> connection;
    /** False when a write-ahead log beside the file holds what this look could not read. */
    bool whole = false;
};

/**
 * A read-only connection to `filePath` that creates and changes nothing beside it (no journal,
 * no write-ahead log or its index), or none when the file is missing, empty or cannot be read
 * that way; the open for writing then says why. It reads what the write-ahead log holds when the
 * log's index is there to read it by, else the file alone. None, too, beside a rollback journal
 * (a SQLite tool's transaction cut off): the file alone is half-written, and only an open for
 * writing puts it back as it was before that transaction, as SQLite does for whoever opens it.
 */
Untouched openUntouched(const QString &filePath)
{
    if (QFileInfo(filePath).size() <= 0 || QFileInfo(filePath + QLatin1String("-journal")).size() > 0)
        return {};
    const bool logged = QFileInfo(filePath + QLatin1String("-wal")).size() > 0;
    struct Mode
    {
        const char *query;
        bool readsTheLog;
    };
    QList<Mode> modes;
    if (logged && QFileInfo::exists(filePath + QLatin1String("-shm")))
        modes.append({"mode=ro&readonly_shm=1", true});
    modes.append({"mode=ro&immutable=1", false});
    for (const Mode &mode : std::as_const(modes)) {
        QUrl url = QUrl::fromLocalFile(filePath);
        url.setQuery(QLatin1String(mode.query));
        sqlite3 *handle = nullptr;
        const int rc = sqlite3_open_v2(url.toEncoded().constData(), &handle,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close(handle);
            continue;
        }
        sqlite3_extended_result_codes(handle, 1);
        sqlite3_busy_timeout(handle, busyTimeoutMs);
        auto connection = std::make_unique<StoreConnection>(handle);
        try {
            readVersion(*connection);
            return {std::move(connection), mode.readsTheLog || !logged};
        } catch (const StoreError &) {
            // The log's index cannot be read without writing to it: the file alone, then.
        }
    }
    return {};
}

/**
 * Opens the connection and checks the file; throws StoreError. Leaves a file it cannot read, a
 * damaged one, a link, a foreign one, one of a newer schema or one it may not write as it was.
 * `openedAt` receives the schema version found. The connection leaves its write-ahead log as it
 * is on closing until keepLogOnClose() says otherwise: the set-up may still refuse the file.
 */
std::unique_ptr<StoreConnection> openConnection(const StoreOptions &options, int *openedAt)
{
    const bool inMemory = options.filePath.isEmpty();
    bool checked = false;
    if (!inMemory) {
        refuseLinks(options.filePath);
        // Looked at before it is opened for writing, which would make a write-ahead log and its
        // index beside a file in that mode, rebuild an index left by a crash, and fold the log
        // into the file on closing.
        if (const Untouched untouched = openUntouched(options.filePath); untouched.connection) {
            refuseUnknown(*untouched.connection, options, untouched.connection->userVersion());
            if (untouched.whole) {
                useOpeningCache(*untouched.connection);
                checkIntegrity(*untouched.connection);
                checked = true;
            }
        }
    }
    const QByteArray path = inMemory ? QByteArray(":memory:") : QFile::encodeName(options.filePath);
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString message = describe(handle, rc);
        sqlite3_close(handle);
        throw StoreError(rc, message);
    }
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    auto connection = std::make_unique<StoreConnection>(handle);
    // Whatever refuses the file from here on, the log stays as it is rather than folded into it.
    keepLogOnClose(*connection, true);
    // SQLite opens a file it may not write for reading alone, and would fail each change later.
    // Asked before anything is read, which would take over the log's index.
    if (sqlite3_db_readonly(handle, "main") == 1)
        throw StoreError(SQLITE_READONLY, QStringLiteral("The store is read-only: the app cannot keep any change in it"));

    useOpeningCache(*connection);
    const int version = readVersion(*connection);
    *openedAt = version;
    // Asked again over the log the look above could not read, if any.
    refuseUnknown(*connection, options, version);
    if (!checked)
        checkIntegrity(*connection);
    return connection;
}

/** Sets the journal mode and brings the schema from `version` up to date; throws StoreError. */
void setUpConnection(StoreConnection &connection, const StoreOptions &options, int version)
{
    if (!options.filePath.isEmpty())
        connection.execute("PRAGMA journal_mode = WAL");
    connection.execute("PRAGMA foreign_keys = ON");

    if (version < options.schemaVersion) {
        useWorkingCache(connection);
        Transaction migration(connection);
        if (options.migrate)
            options.migrate(connection, version);
        connection.setUserVersion(options.schemaVersion);
        migration.commit();
        qCInfo(lcStore) << "Store schema moved from version" << version << "to" << options.schemaVersion;
    }
}

QString messageOf(const StoreError &error)
{
    return error.message().isEmpty() ? QStringLiteral("unknown error") : error.message();
}

} // namespace

bool ObjectStore::Core::enqueue(std::function<void()> task)
{
    QMutexLocker locker(&mutex);
    if (!accepting)
        return false;
    queue.push_back(std::move(task));
    wake.wakeOne();
    return true;
}

void ObjectStore::Core::run()
{
    for (;;) {
        std::function<void()> task;
        {
            QMutexLocker locker(&mutex);
            while (queue.empty() && accepting)
                wake.wait(&mutex);
            if (queue.empty())
                break;
            task = std::move(queue.front());
            queue.pop_front();
        }
        const bool firstWork = std::exchange(firstWorkNext, false);
        task();
        if (firstWork && connection) {
            try {
                useWorkingCache(*connection);
            } catch (const StoreError &error) {
                qCWarning(lcStore).noquote() << "Could not size the page cache:" << error.message();
            }
        }
    }
    // Closed on the thread that owns the connection; the close checkpoints the WAL.
    connection.reset();
}

void ObjectStore::Core::refuseWork()
{
    std::deque<std::function<void()>> dropped;
    {
        QMutexLocker locker(&mutex);
        accepting = false;
        dropped.swap(queue);
    }
    // Outside the lock: cancelling a future may run continuations that post work.
    dropped.clear();
}

ObjectStore::ObjectStore(QString filePath)
    : m_filePath(std::move(filePath))
    , m_core(std::make_shared<Core>())
{
    std::promise<std::thread::id> started;
    std::future<std::thread::id> startedId = started.get_future();
    m_thread = std::thread([core = m_core, &started] {
        started.set_value(std::this_thread::get_id());
        core->run();
    });
    m_core->threadId = startedId.get();
}

std::shared_ptr<ObjectStore> ObjectStore::open(const StoreOptions &options, QString *error)
{
    std::shared_ptr<ObjectStore> store(new ObjectStore(options.filePath));
    // Told on the store thread once the file is open and checked, or once a file that could not
    // be opened has been dealt with (0 then). Kept by the work, which may outlive the store object.
    auto openedAtVersion = std::make_shared<std::promise<int>>();
    store->m_openedAtVersion = openedAtVersion->get_future().share();
    // Told once the first work has ended: empty, or why the store refuses work.
    auto setUp = std::make_shared<std::promise<SetUp>>();
    store->m_setUp = setUp->get_future().share();

    // On the store thread; throws StoreError.
    const auto openAndSetUp = [core = store->m_core.get(), options, openedAtVersion] {
        int version = 0;
        core->connection = openConnection(options, &version);
        openedAtVersion->set_value(version);
        setUpConnection(*core->connection, options, version);
        // Taken: from now on the app's own store, whose log is folded in on closing.
        keepLogOnClose(*core->connection, false);
        core->firstWorkNext = true;
    };

    if (options.setupFailedInBackground) {
        store->m_core->enqueue([openAndSetUp, core = store->m_core.get(), options, openedAtVersion, setUp] {
            try {
                openAndSetUp();
            } catch (const StoreError &e) {
                const bool opened = core->connection != nullptr;
                core->refuseWork();
                options.setupFailedInBackground(messageOf(e));
                if (!opened)
                    openedAtVersion->set_value(0);
                setUp->set_value(SetUp{messageOf(e), (e.code() & 0xff) == SQLITE_READONLY});
                return;
            }
            setUp->set_value(SetUp());
        });
        return store;
    }

    store->m_core->enqueue([openAndSetUp, core = store->m_core.get(), openedAtVersion, setUp] {
        try {
            openAndSetUp();
        } catch (const StoreError &e) {
            if (!core->connection)
                openedAtVersion->set_value(0);
            setUp->set_value(SetUp{messageOf(e), (e.code() & 0xff) == SQLITE_READONLY});
            return;
        }
        setUp->set_value(SetUp());
    });
    const QString failure = store->m_setUp.get().failure;
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return nullptr;
    }
    return store;
}

int ObjectStore::openedAtVersion() const
{
    return m_openedAtVersion.get();
}

void ObjectStore::waitUntilOpened() const
{
    m_openedAtVersion.wait();
}

QString ObjectStore::waitUntilSetUp() const
{
    return m_setUp.get().failure;
}

bool ObjectStore::refusedAsReadOnly() const
{
    return m_setUp.get().readOnly;
}

ObjectStore::~ObjectStore()
{
    shutdown();
}

void ObjectStore::shutdown()
{
    {
        QMutexLocker locker(&m_core->mutex);
        m_core->accepting = false;
        m_core->wake.wakeAll();
    }
    if (!m_thread.joinable())
        return;
    // Released from within store work: the thread finishes draining on its own.
    if (isStoreThread())
        m_thread.detach();
    else
        m_thread.join();
}

} // namespace plumbrook
