/*
 * Exercises ObjectStore, which opens an SQLite store from StoreOptions and runs each piece of work
 * given to perform() on its own store thread, returning a QFuture that holds the result or the
 * thrown StoreError. The helpers build options for a one-table note schema whose migrate step
 * depends on the version the file was at, and they read and write notes through prepared
 * statements. The tests cover posting order and inline nesting, migration on reopening, and files
 * refused for damage, links, newer versions or another program's tables. Each refused file is
 * compared by SHA-256 hash before and after to show it was left as found. Background setup,
 * transactions, snapshots, write locks and shutdown are covered too.
 */
#include "TestSupport.h"

#include "platform/store/ObjectStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>

namespace plumbrook {
namespace {

using test::await;

// Migration keys off `from`, the version the file was at: below 1 it creates the note table, and
// below 2 it adds the stars column only when version 2 or more is asked for. Reopening a version-1
// file with version 2, for example, is expected to call it once with from = 1, which skips the
// CREATE and runs just the ALTER. When migratedFrom is given, it collects every `from` so tests
// can count the calls.
StoreOptions notesSchema(const QString &path, int version = 1, QList<int> *migratedFrom = nullptr)
{
    StoreOptions options;
    options.filePath = path;
    options.schemaVersion = version;
    // Captures the pointer and version by value so the lambda outlives this function; the list
    // behind migratedFrom must outlive every store opened with these options.
    options.migrate = [migratedFrom, version](StoreConnection &connection, int from) {
        if (migratedFrom)
            migratedFrom->append(from);
        if (from < 1)
            connection.execute("CREATE TABLE note (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
        if (from < 2 && version >= 2)
            connection.execute("ALTER TABLE note ADD COLUMN stars INTEGER NOT NULL DEFAULT 0");
    };
    return options;
}

void addNote(StoreConnection &connection, const QString &body)
{
    // The body goes in through the ?1 parameter rather than into the SQL text, so quotes and
    // semicolons in it are stored as plain characters.
    connection.prepare("INSERT INTO note (body) VALUES (?1)").bindAll(body).run();
}

QStringList notes(StoreConnection &connection)
{
    QStringList bodies;
    // Ordered by id so tests can compare whole lists in the order the notes were added; step()
    // returns true once per row.
    Statement rows = connection.prepare("SELECT body FROM note ORDER BY id");
    while (rows.step())
        bodies.append(rows.requiredText(0));
    return bodies;
}

QByteArray sha256(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file hashes to an empty array, so a file that stays absent also
    // compares equal before and after.
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

/** A closed store at `path` holding `count` notes of some length, over many pages. */
void writeNotes(const QString &path, int count)
{
    // An ASSERT here returns from writeNotes only, not from the calling test; a caller that must
    // stop on it wraps the call in ASSERT_NO_FATAL_FAILURE.
    auto store = ObjectStore::open(notesSchema(path));
    ASSERT_NE(store, nullptr);
    // All inserts share one transaction; each body is its text repeated 40 times, e.g. "note 7 "
    // has 7 characters, giving 280, and "note 123 " has 9, giving 360.
    await(store->perform([count](StoreConnection &connection) {
        Transaction transaction(connection);
        for (int i = 0; i < count; ++i)
            addNote(connection, QStringLiteral("note %1 ").arg(i).repeated(40));
        transaction.commit();
    }));
}

/**
 * Opens `options` with the setup left to the background, expecting that to fail with a message
 * containing `expected`, after which the store refuses work.
 */
void expectBackgroundSetupFails(StoreOptions options, const char *expected)
{
    // Declared before the store, so the store handle is released first; set_value may be called
    // only once, so a second report of failure would throw.
    std::promise<QString> failed;
    options.setupFailedInBackground = [&failed](const QString &description) { failed.set_value(description); };
    auto store = ObjectStore::open(options);
    ASSERT_NE(store, nullptr);
    std::future<QString> failure = failed.get_future();
    // Waits at most ten seconds, so a setup that never reports fails the test instead of hanging
    // it.
    ASSERT_EQ(failure.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const QString message = failure.get();
    EXPECT_TRUE(message.contains(QLatin1String(expected))) << message.toStdString();
    // waitUntilSetUp() gives the setup's error text, and an empty string once a setup has
    // succeeded.
    EXPECT_EQ(store->waitUntilSetUp(), message) << "the caller that waits is told the same";
    // Work handed over after a failed setup comes back as a canceled future and never runs.
    QFuture<void> refused = store->perform([](StoreConnection &connection) { addNote(connection, QStringLiteral("x")); });
    refused.waitForFinished();
    EXPECT_TRUE(refused.isCanceled());
}

TEST(ObjectStore, WorkRunsOnTheStoreThreadInPostingOrderAndNestedWorkRunsInline)
{
    // An empty path gives an in-memory store; version 2 has migrate create the table and add the
    // stars column.
    auto store = ObjectStore::open(notesSchema(QString(), 2));
    ASSERT_NE(store, nullptr);
    const Qt::HANDLE caller = QThread::currentThreadId();

    QList<QFuture<Qt::HANDLE>> posted;
    std::vector<int> order;
    // All fifty lambdas push into one vector without a lock, which relies on the store thread
    // running them one at a time in the order posted.
    for (int i = 0; i < 50; ++i)
        posted.append(store->perform([&order, i](StoreConnection &) {
            order.push_back(i);
            return QThread::currentThreadId();
        }));
    for (auto &future : posted)
        EXPECT_NE(await(future), caller);
    std::vector<int> expected(50);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);

    // The store's shared pointer is copied into the work so the nested perform() can reach it; on
    // the store thread a nested perform() runs its work before returning, so ran is already true
    // and the future finished.
    const bool nestedRanInline = await(store->perform([store](StoreConnection &) {
        bool ran = false;
        QFuture<void> nested = store->perform([&ran](StoreConnection &) { ran = true; });
        return ran && nested.isFinished() && store->isStoreThread();
    }));
    EXPECT_TRUE(nestedRanInline);
    // False on the test's own thread, where it was true inside the work.
    EXPECT_FALSE(store->isStoreThread());
}

// The one contract: what work throws ends its future, whether it was posted from another thread
// or ran inline on the store thread, and never escapes perform() itself.
TEST(ObjectStore, WhatWorkThrowsEndsItsFutureOnEveryThread)
{
    auto store = ObjectStore::open(notesSchema(QString(), 2));
    ASSERT_NE(store, nullptr);
    // Querying a table that does not exist throws StoreError, so the return is never reached and
    // the future holds the exception.
    const auto failing = [](StoreConnection &connection) -> int {
        connection.execute("SELECT * FROM no_such_table");
        return 1;
    };
    // waitForFinished() rethrows the exception stored in the QFuture; only a StoreError counts,
    // and any other exception or none gives false.
    const auto rethrowsStoreError = [](QFuture<int> future) {
        try {
            future.waitForFinished();
        } catch (const StoreError &) {
            return true;
        } catch (...) {
        }
        return false;
    };

    QFuture<int> posted = store->perform(failing);
    EXPECT_TRUE(rethrowsStoreError(posted)) << "posted from another thread";

    // The nested perform() sits in a try because it must not throw even when it runs inline; its
    // future must already be finished and hold the StoreError.
    const bool inlineKeptInFuture = await(store->perform([&](StoreConnection &) {
        QFuture<int> nested;
        try {
            nested = store->perform(failing);
        } catch (...) {
            return false;
        }
        return nested.isFinished() && rethrowsStoreError(nested);
    }));
    EXPECT_TRUE(inlineKeptInFuture) << "run inline on the store thread";

    // A failed piece of work leaves the store usable for the next one.
    EXPECT_EQ(await(store->perform([](StoreConnection &) { return 2; })), 2) << "the store goes on";
}

TEST(ObjectStore, ValuesAreBoundNeverSplicedIntoTheSql)
{
    auto store = ObjectStore::open(notesSchema(QString(), 2));
    // Holds a quote, a semicolon and a comment marker, so pasting it into the INSERT would change
    // the statement; bound, it is stored exactly as written.
    const QString hostile = QStringLiteral("x'); DROP TABLE note; --");
    const QStringList stored = await(store->perform([&](StoreConnection &connection) {
        addNote(connection, hostile);
        // body is NOT NULL, so this insert succeeds only if a null QString is bound as empty text,
        // which reads back equal to QString().
        addNote(connection, QString());
        return notes(connection);
    }));
    EXPECT_EQ(stored, QStringList({hostile, QString()}));
}

TEST(ObjectStore, AStoreSurvivesReopeningAndMigratesOnlyWhatIsNew)
{
    QTemporaryDir folder;
    // A real file, so the second and third blocks reopen what the first wrote; each block drops
    // its store handle before the next one opens.
    const QString path = folder.filePath(QStringLiteral("notes.sqlite"));
    QList<int> migrations;
    {
        auto store = ObjectStore::open(notesSchema(path, 1, &migrations));
        ASSERT_NE(store, nullptr);
        await(store->perform([](StoreConnection &connection) { addNote(connection, QStringLiteral("kept")); }));
        const QStringList settings = await(store->perform([](StoreConnection &connection) {
            Statement journal = connection.prepare("PRAGMA journal_mode");
            journal.step();
            Statement keys = connection.prepare("PRAGMA foreign_keys");
            keys.step();
            return QStringList{journal.requiredText(0), QString::number(keys.integer(0))};
        }));
        EXPECT_EQ(settings, QStringList({QStringLiteral("wal"), QStringLiteral("1")}));
    }
    // The first open found a new file, so migrate ran once, with from = 0.
    EXPECT_EQ(migrations, QList<int>({0}));
    {
        auto store = ObjectStore::open(notesSchema(path, 1, &migrations));
        EXPECT_EQ(await(store->perform(notes)), QStringList({QStringLiteral("kept")}));
        // openedAtVersion() reports the version the file was at when it was opened, 1 here.
        EXPECT_EQ(store->openedAtVersion(), 1);
    }
    EXPECT_EQ(migrations, QList<int>({0})) << "an up-to-date store is not migrated again";
    {
        auto store = ObjectStore::open(notesSchema(path, 2, &migrations));
        ASSERT_NE(store, nullptr);
        // After migrating from 1 to 2, the file's user version reads 2, and 1 is appended to
        // migrations.
        EXPECT_EQ(await(store->perform([](StoreConnection &connection) { return connection.userVersion(); })), 2);
        EXPECT_EQ(await(store->perform(notes)), QStringList({QStringLiteral("kept")}));
    }
    EXPECT_EQ(migrations, QList<int>({0, 1}));
}

TEST(ObjectStore, AFileThatCannotBeOpenedIsReportedAndLeftAsItWas)
{
    QTemporaryDir folder;
    // Each case writes a file that opening must refuse, together with text that the error must
    // contain.
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> prepare;
        const char *expected;
    };
    const QList<Case> cases = {
        {"not a database",
         [](const QString &path) {
             QFile file(path);
             // 8192 bytes of one letter carry no SQLite header, so opening fails with SQLite's
             // "file is not a database".
             file.open(QIODevice::WriteOnly);
             file.write(QByteArray(8192, 'x'));
         },
         "file is not a database"},
        {"written by a newer version",
         [](const QString &path) { ObjectStore::open(notesSchema(path, 2)); },
         "newer version"},
        {"with a damaged page",
         [](const QString &path) {
             writeNotes(path, 400);
             // One leaf page of the notes in the middle of the file turns to noise.
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // 400 notes of 280 to 360 characters must make the file larger than 20 blocks of 4096
             // bytes before the block at offset 40960 is overwritten with one repeated byte.
             ASSERT_GT(file.size(), 20 * 4096);
             file.seek(10 * 4096);
             file.write(QByteArray(4096, '\x5a'));
         },
         "damaged"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file named after it, so a log beside "not a database" would be
        // "not a database-wal", which is checked at the end.
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        c.prepare(path);
        // This hash, taken after preparing the file, is what both the direct open and the
        // background open must leave unchanged.
        const QByteArray before = sha256(path);
        QString error;
        // With an error string given, a failed open() returns null and fills in that string.
        EXPECT_EQ(ObjectStore::open(notesSchema(path, 1), &error), nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(c.expected))) << error.toStdString();
        EXPECT_EQ(sha256(path), before);

        // Left to the background, the same failure is reported there and the store takes no work.
        expectBackgroundSetupFails(notesSchema(path, 1), c.expected);
        EXPECT_EQ(sha256(path), before);
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("not a database-wal"))));
}

TEST(ObjectStore, AStoreWithALinkForOneOfItsFilesIsRefusedAndNothingIsWrittenThroughIt)
{
    // An empty suffix links the store file itself; the others link one of the side files SQLite
    // keeps beside it under those suffixes.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        SCOPED_TRACE(suffix);
        QTemporaryDir home;
        QTemporaryDir elsewhere;
        const QString path = home.filePath(QStringLiteral("notes.sqlite"));
        // The file the link points at: a store of its own, or a stray file beside a store here.
        const QString outside = elsewhere.filePath(QStringLiteral("target"));
        // For the store file, the link target is a real store elsewhere; for a side file, a real
        // store stays at path and the target is a stray file.
        if (*suffix == '\0') {
            writeNotes(outside, 3);
        } else {
            writeNotes(path, 3);
            QFile file(outside);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not the store's");
        }
        // Listing the target's folder first lets the test see that no journal or log appeared next
        // to the target.
        const QStringList outsideBefore = QDir(elsewhere.path()).entryList(QDir::Files);
        const QByteArray before = sha256(outside);
        ASSERT_TRUE(QFile::link(outside, path + QLatin1String(suffix)));

        QString error;
        EXPECT_EQ(ObjectStore::open(notesSchema(path, 1), &error), nullptr);
        EXPECT_TRUE(error.contains(QStringLiteral("is a symbolic link"))) << error.toStdString();
        expectBackgroundSetupFails(notesSchema(path, 1), "is a symbolic link");
        EXPECT_EQ(sha256(outside), before);
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), outsideBefore) << "no journal beside what the link points at";
        EXPECT_TRUE(QFileInfo(path + QLatin1String(suffix)).isSymLink()) << "the link is left as it was";
    }
}

/** Runs literal SQL on a raw connection, as another program would. */
void runSql(sqlite3 *handle, const char *sql)
{
    char *message = nullptr;
    // sqlite3_exec runs each statement in the string in turn and allocates the error text, which
    // may be null and which sqlite3_free releases.
    const int rc = sqlite3_exec(handle, sql, nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
    sqlite3_free(message);
}

/** Every file in `folder` whose name starts with `prefix`, with its content's hash. */
QMap<QString, QByteArray> filesBeside(const QString &folder, const QString &prefix)
{
    QMap<QString, QByteArray> files;
    // QDir::Hidden also lists hidden files; keys are file names and values are hex content hashes,
    // so a file that appears, vanishes or changes makes two maps differ.
    for (const QString &name : QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        files.insert(name, sha256(QDir(folder).filePath(name)).toHex());
    return files;
}

TEST(ObjectStore, AFileThatIsRefusedIsLeftAsItWasWithItsLog)
{
    // Another program's database: its table "other" is what the options refuse.
    const auto refusingOther = [](const QString &path) {
        StoreOptions options = notesSchema(path);
        // Throwing StoreError from refuseForeign is how these options turn a file down; the check
        // runs on the file's connection and looks for a table named other.
        options.refuseForeign = [](StoreConnection &connection, int) {
            Statement other = connection.prepare("SELECT count(*) FROM sqlite_master WHERE name = 'other'");
            other.step();
            if (other.integer(0) > 0)
                throw StoreError(SQLITE_CANTOPEN, QStringLiteral("another program's table"));
        };
        return options;
    };
    struct Refusal
    {
        const char *name;
        bool damaged;
        std::function<StoreOptions(const QString &)> options;
        const char *message;
    };
    const Refusal refusals[] = {
        {"foreign", false, refusingOther, "another program's table"},
        {"damaged", true, [](const QString &path) { return notesSchema(path); }, "The store is damaged"},
    };
    // None keeps SQLite's rollback journal; Closed uses a write-ahead log that a normal close
    // folds back and removes; the last two leave the other table only as frames in the log, with
    // or without its -shm index.
    enum class Log { None, Closed, FramesAndIndex, FramesOnly };
    struct Case
    {
        const char *name;
        Log log;
    };
    for (const Refusal &refusal : refusals) {
        for (const Case &c : {Case{"rollback journal", Log::None}, Case{"write-ahead log, closed", Log::Closed},
                              Case{"write-ahead log with its index", Log::FramesAndIndex},
                              Case{"write-ahead log without its index", Log::FramesOnly}}) {
            SCOPED_TRACE(std::string(refusal.name) + ", " + c.name);
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("other.db"));
            sqlite3 *handle = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &handle), SQLITE_OK);
            if (c.log != Log::None)
                runSql(handle, "PRAGMA journal_mode = WAL");
            // Fills kept with 400 rows of 400-character zero-padded numbers, so its data spans
            // many pages of the main file.
            runSql(handle, "CREATE TABLE kept (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                           "INSERT INTO kept SELECT printf('%0400d', i) FROM n");
            const bool framesLeft = c.log == Log::FramesAndIndex || c.log == Log::FramesOnly;
            // A TRUNCATE checkpoint writes kept into the main file and empties the log, so the
            // other table written next exists only as log frames.
            if (framesLeft)
                runSql(handle, "PRAGMA wal_checkpoint(TRUNCATE)");
            runSql(handle, "CREATE TABLE other (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO other (body) VALUES ('theirs')");
            // Closed as a program that was killed: the table is in the log alone, which stays as it is.
            if (framesLeft)
                sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            ASSERT_EQ(sqlite3_close(handle), SQLITE_OK);
            if (c.log == Log::FramesOnly) {
                ASSERT_TRUE(QFile::remove(path + QStringLiteral("-shm")));
            }
            if (refusal.damaged) {
                // A page of the file that the log does not hold again.
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(file.seek(10 * 4096));
                file.write(QByteArray(4096, '\x5a'));
            }
            const QMap<QString, QByteArray> before = filesBeside(folder.path(), QStringLiteral("other.db"));
            // The -wal file exists exactly in the two cases that left frames; in the closed case,
            // the close removed it.
            ASSERT_EQ(before.contains(QStringLiteral("other.db-wal")), framesLeft);

            QString error;
            EXPECT_EQ(ObjectStore::open(refusal.options(path), &error), nullptr);
            EXPECT_TRUE(error.contains(QLatin1String(refusal.message))) << error.toStdString();
            expectBackgroundSetupFails(refusal.options(path), refusal.message);

            QMap<QString, QByteArray> after = filesBeside(folder.path(), QStringLiteral("other.db"));
            // Only the log's index, which reading a log takes and which holds nothing of the data, may be new.
            if (c.log == Log::FramesOnly)
                after.remove(QStringLiteral("other.db-shm"));
            // Every file, including a -wal that still holds its frames, must be as it was, so
            // neither the direct open nor the background one wrote to the file or its log.
            EXPECT_EQ(after, before);
        }
    }
}

// A SQLite tool that set the store to a rollback journal and was cut off in a transaction leaves
// a half-written file and the journal that puts it back: the store opens as it was before that
// transaction, at this launch and the next, rather than being taken for a damaged one.
TEST(ObjectStore, AStoreLeftInATransactionOfAToolsRollbackJournalOpensAsItWasBeforeIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("notes.sqlite"));
    // Stops this test too if an assertion inside writeNotes failed.
    ASSERT_NO_FATAL_FAILURE(writeNotes(path, 2000));
    // The notes as the store reads them before the tool touches the file, which is the state the
    // copy must come back to.
    const QStringList before = [&] {
        auto store = ObjectStore::open(notesSchema(path));
        return store ? await(store->perform(notes)) : QStringList();
    }();
    ASSERT_EQ(before.size(), 2000);

    QTemporaryDir copied;
    const QString copy = copied.filePath(QStringLiteral("notes.sqlite"));
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &handle), SQLITE_OK);
    // A rollback journal and an 8-page cache, so the UPDATE that doubles every body and the DELETE
    // of every third note outgrow the cache before any commit, with the old pages saved in the
    // journal.
    runSql(handle, "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 8; BEGIN; "
                   "UPDATE note SET body = body || body; DELETE FROM note WHERE id % 3 = 0");
    // The tool's changes spilled into the file; the state as a kill at this moment leaves it.
    ASSERT_GT(QFileInfo(path + QStringLiteral("-journal")).size(), 0);
    // Copying the file and its journal in mid-transaction gives another folder that state; the
    // original is then rolled back and closed.
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(QFile::copy(path + QStringLiteral("-journal"), copy + QStringLiteral("-journal")));
    runSql(handle, "ROLLBACK");
    sqlite3_close(handle);

    // The first launch must undo the cut-off transaction; the second checks that the undone state
    // is what stays on disk.
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        QString error;
        auto store = ObjectStore::open(notesSchema(copy), &error);
        ASSERT_NE(store, nullptr) << error.toStdString();
        EXPECT_EQ(await(store->perform(notes)), before);
    }
}

TEST(ObjectStore, ASetupLeftToTheBackgroundRunsBeforeAnyWorkAndItsFailureRefusesWork)
{
    QTemporaryDir folder;
    {
        // The migration waits for the caller to be past open(): open() has not waited for it.
        auto pastOpen = std::make_shared<QSemaphore>();
        std::atomic<bool> waitedForCaller = false;
        StoreOptions options = notesSchema(folder.filePath(QStringLiteral("later.sqlite")));
        // The original migrate is kept so the replacement can wait first and then still create the
        // note table.
        const auto createNotes = options.migrate;
        options.migrate = [&, pastOpen, createNotes](StoreConnection &connection, int from) {
            // Becomes true only if the release below comes within ten seconds, which needs open()
            // to have returned without running this migration.
            waitedForCaller = pastOpen->tryAcquire(1, 10000);
            createNotes(connection, from);
        };
        QString failure;
        options.setupFailedInBackground = [&failure](const QString &description) { failure = description; };
        auto store = ObjectStore::open(options);
        ASSERT_NE(store, nullptr);
        // A new file, so the version it was opened at is 0.
        EXPECT_EQ(store->openedAtVersion(), 0);
        pastOpen->release();
        // Waits for the background setup; the empty string says it succeeded.
        EXPECT_EQ(store->waitUntilSetUp(), QString());
        await(store->perform([](StoreConnection &connection) { addNote(connection, QStringLiteral("after the setup")); }));
        EXPECT_TRUE(waitedForCaller);
        EXPECT_EQ(await(store->perform([](StoreConnection &connection) {
                      Statement journal = connection.prepare("PRAGMA journal_mode");
                      journal.step();
                      return journal.requiredText(0);
                  })),
                  QStringLiteral("wal"));
        // The failure callback is not called after a setup that succeeded.
        EXPECT_TRUE(failure.isEmpty());
    }
    {
        StoreOptions options = notesSchema(folder.filePath(QStringLiteral("failing.sqlite")));
        // The second identical CREATE TABLE fails with SQLite's "already exists", so the setup
        // fails after open() has returned.
        options.migrate = [](StoreConnection &connection, int) {
            connection.execute("CREATE TABLE note (id INTEGER PRIMARY KEY)");
            connection.execute("CREATE TABLE note (id INTEGER PRIMARY KEY)");
        };
        expectBackgroundSetupFails(options, "already exists");
    }
}

TEST(ObjectStore, OnlyTheCheckAndTheFirstWorkRunOnASmallPageCache)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("notes.sqlite"));
    writeNotes(path, 10);
    auto store = ObjectStore::open(notesSchema(path));
    ASSERT_NE(store, nullptr);
    const auto cacheSize = [&store] {
        return await(store->perform([](StoreConnection &connection) {
            Statement size = connection.prepare("PRAGMA cache_size");
            size.step();
            return size.integer(0);
        }));
    };
    // The first work after open() sees 50, a count of pages; SQLite reads the negative -2000 of
    // the later work as about 2000 KiB rather than pages.
    EXPECT_EQ(cacheSize(), 50) << "the first work reads pages the check has just read";
    // Left small, every later read would take about half as long again.
    EXPECT_EQ(cacheSize(), -2000);
    EXPECT_EQ(cacheSize(), -2000);
}

TEST(ObjectStore, AReadSnapshotSeesOneStateOfTheFileAndEndsWithItsScope)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("notes.sqlite"));
    writeNotes(path, 2);
    auto store = ObjectStore::open(notesSchema(path));
    // Two stores on the same file, so the write below comes from a different connection.
    auto other = ObjectStore::open(notesSchema(path));
    ASSERT_NE(store, nullptr);
    ASSERT_NE(other, nullptr);
    const auto [before, inside] = await(store->perform([&other](StoreConnection &connection) {
        const ReadSnapshot snapshot(connection);
        const qsizetype before = notes(connection).size();
        // Another connection's write, committed while the snapshot is open.
        await(other->perform([](StoreConnection &writer) { addNote(writer, QStringLiteral("meanwhile")); }));
        return std::pair(before, notes(connection).size());
    }));
    EXPECT_EQ(before, 2);
    EXPECT_EQ(inside, 2) << "the snapshot still reads the state it began with";
    // Ended with its scope: the other write shows, and a transaction of its own can begin.
    const QStringList after = await(store->perform([](StoreConnection &connection) {
        Transaction transaction(connection);
        addNote(connection, QStringLiteral("after"));
        transaction.commit();
        return notes(connection);
    }));
    // The two notes from writeNotes, then "meanwhile" and "after", in id order.
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after.mid(2), (QStringList{QStringLiteral("meanwhile"), QStringLiteral("after")}));
}

TEST(ObjectStore, AStoreThisOpenCreatedSaysSo)
{
    QTemporaryDir folder;
    const QString empty = folder.filePath(QStringLiteral("empty.sqlite"));
    // The temporary QFile creates a zero-byte file and closes it at the end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    // A missing file, a zero-byte file and an empty path, which gives an in-memory store, each
    // count as created by this open.
    for (const QString &path : {folder.filePath(QStringLiteral("missing.sqlite")), empty, QString()}) {
        auto store = ObjectStore::open(notesSchema(path));
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->openedAtVersion(), 0) << path.toStdString();
    }
}

TEST(ObjectStore, AWriterWaitsForAnotherConnectionsWriteLock)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shared.sqlite"));
    auto first = ObjectStore::open(notesSchema(path));
    auto second = ObjectStore::open(notesSchema(path));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    std::atomic<bool> locked = false;
    // Holds a write transaction for 700 ms after raising locked, so the second store's insert is
    // issued while the lock is taken.
    QFuture<void> holder = first->perform([&locked](StoreConnection &connection) {
        Transaction transaction(connection);
        addNote(connection, QStringLiteral("first"));
        locked = true;
        QThread::msleep(700);
        transaction.commit();
    });
    ASSERT_TRUE(test::waitUntil([&locked] { return locked.load(); }));
    // The second store's insert must wait for the lock instead of failing; a StoreError is
    // reported with its message.
    const bool saved = await(second->perform([](StoreConnection &connection) {
        try {
            addNote(connection, QStringLiteral("second"));
            return true;
        } catch (const StoreError &error) {
            ADD_FAILURE() << error.message().toStdString();
            return false;
        }
    }));
    await(holder);
    EXPECT_TRUE(saved);
    // first commits before second's insert can take the lock, so its note gets the lower id.
    EXPECT_EQ(await(first->perform(notes)), QStringList({QStringLiteral("first"), QStringLiteral("second")}));
}

TEST(ObjectStore, TransactionsCommitWholeOrRollBackWithTheirFileActions)
{
    auto store = ObjectStore::open(notesSchema(QString(), 2));
    std::vector<QString> events;
    // The Transaction is declared inside the try, so it is destroyed while the exception leaves
    // the block, before the catch runs.
    const QStringList afterFailure = await(store->perform([&](StoreConnection &connection) {
        try {
            Transaction transaction(connection);
            addNote(connection, QStringLiteral("first"));
            transaction.onRollback([&] { events.push_back(QStringLiteral("undo file")); });
            transaction.afterCommit([&] { events.push_back(QStringLiteral("after commit")); });
            // A NULL body breaks NOT NULL, so run() throws and commit() is never reached.
            connection.prepare("INSERT INTO note (body) VALUES (NULL)").run(); // violates NOT NULL
            transaction.commit();
        } catch (const StoreError &error) {
            events.push_back(QStringLiteral("error"));
        }
        return notes(connection);
    }));
    EXPECT_TRUE(afterFailure.isEmpty());
    // The rollback action ran as the transaction unwound, before the catch, and the afterCommit
    // action never ran; the rolled-back insert leaves no notes.
    EXPECT_EQ(events, std::vector<QString>({QStringLiteral("undo file"), QStringLiteral("error")}));

    events.clear();
    const QStringList afterCommit = await(store->perform([&](StoreConnection &connection) {
        Transaction transaction(connection);
        addNote(connection, QStringLiteral("second"));
        transaction.onRollback([&] { events.push_back(QStringLiteral("undo file")); });
        transaction.afterCommit([&] { events.push_back(QStringLiteral("after commit")); });
        transaction.commit();
        return notes(connection);
    }));
    EXPECT_EQ(afterCommit, QStringList({QStringLiteral("second")}));
    // A commit runs only the afterCommit action.
    EXPECT_EQ(events, std::vector<QString>({QStringLiteral("after commit")}));
}

TEST(ObjectStore, InMemoryStoresAreSeparate)
{
    // Two empty paths give two separate in-memory databases, each migrated on its own.
    auto first = ObjectStore::open(notesSchema(QString(), 2));
    auto second = ObjectStore::open(notesSchema(QString(), 2));
    await(first->perform([](StoreConnection &connection) { addNote(connection, QStringLiteral("only here")); }));
    EXPECT_EQ(await(second->perform(notes)), QStringList());
    EXPECT_TRUE(first->isInMemory());
}

TEST(ObjectStore, ShutdownDrainsQueuedWorkThenRefusesMore)
{
    auto store = ObjectStore::open(notesSchema(QString(), 2));
    // The store thread is held while work queues up behind it and the shutdown begins, so the
    // shutdown certainly finds work queued.
    QSemaphore held;
    std::atomic<bool> holding = false;
    std::atomic<int> done = 0;
    QList<QFuture<void>> queued;
    // The first work blocks the store thread on the semaphore, so the other 19 pieces of work
    // queue up behind it.
    queued.append(store->perform([&](StoreConnection &) {
        holding = true;
        held.acquire();
        ++done;
    }));
    ASSERT_TRUE(test::waitUntil([&] { return holding.load(); }));
    for (int i = 1; i < 20; ++i)
        queued.append(store->perform([&done](StoreConnection &) { ++done; }));
    // shutdown() runs on another thread so this one stays free to see work being refused and then
    // to release the semaphore.
    QFuture<void> shutdown = QtConcurrent::run([&store] { store->shutdown(); });
    // A probe posted before the shutdown begins only queues an empty piece of work, which leaves
    // done unchanged.
    ASSERT_TRUE(test::waitUntil([&] { return store->perform([](StoreConnection &) {}).isCanceled(); }))
        << "the shutdown stops taking work";
    held.release();
    shutdown.waitForFinished();
    // All twenty pieces of work ran to completion, the held one included.
    EXPECT_EQ(done.load(), 20);
    for (const auto &future : queued)
        EXPECT_TRUE(future.isFinished() && !future.isCanceled());

    QFuture<int> refused = store->perform([](StoreConnection &) { return 1; });
    EXPECT_TRUE(refused.isCanceled());
}

TEST(ObjectStore, ReleasingTheLastReferenceFromStoreWorkDoesNotDeadlock)
{
    auto store = ObjectStore::open(notesSchema(QString(), 2));
    // The work holds its own copy of the handle; once reset() drops the test's handle, that copy
    // is the last reference, given up when the finished work is destroyed.
    QFuture<int> last = store->perform([keep = store](StoreConnection &) { return 7; });
    store.reset();
    EXPECT_EQ(await(last), 7);
}

} // namespace
} // namespace plumbrook
