#pragma once

#include "platform/store/StoreError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace plumbrook {

class StoreConnection;

/**
 * One prepared statement borrowed from the connection's cache. Values go in only through
 * bind(); the SQL text is always a literal (see StoreConnection::prepare), so no value can
 * change what a statement does. Resets itself when it goes out of scope.
 *
 * Store thread only. Failures throw StoreError.
 */
class Statement
{
public:
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;
    Statement(const Statement &) = delete;
    ~Statement();

    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const std::optional<QString> &value);
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, qint64(value)); }
    Statement &bind(int index, const std::optional<QDateTime> &value);
    Statement &bindNull(int index);

    /** Binds the arguments to parameters 1, 2, … in order. */
    template <typename... Args>
    Statement &bindAll(const Args &...args)
    {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    /** Advances to the next row: true while there is one, false when done. */
    bool step();
    /** Runs a statement that returns no rows to its end. */
    void run();

    bool isNull(int column) const;
    std::optional<QString> text(int column) const;
    QString requiredText(int column) const;
    qint64 integer(int column) const;
    /** A time stored as milliseconds since the epoch, as a UTC QDateTime (call toLocalTime() to format it). */
    std::optional<QDateTime> dateTime(int column) const;

private:
    friend class StoreConnection;
    Statement(StoreConnection *connection, sqlite3_stmt *statement, bool owned);
    void check(int rc) const;

    StoreConnection *m_connection;
    sqlite3_stmt *m_statement;
    bool m_owned; // a second, uncached copy made while the cached one was in use

};

/**
 * The store thread's one SQLite connection. Only the ObjectStore's thread ever sees it;
 * work reaches it through ObjectStore::perform().
 */
class StoreConnection
{
public:
    explicit StoreConnection(sqlite3 *handle);
    ~StoreConnection();
    StoreConnection(const StoreConnection &) = delete;
    StoreConnection &operator=(const StoreConnection &) = delete;

    /**
     * A cached prepared statement for a literal SQL text. Taking only literals keeps every
     * value out of the SQL text: values are bound.
     */
    template <std::size_t N>
    Statement prepare(const char (&sql)[N])
    {
        return prepareCached(sql);
    }

    /** Runs literal SQL without values (schema changes, pragmas). */
    template <std::size_t N>
    void execute(const char (&sql)[N])
    {
        executeRaw(sql);
    }

    /** Rows changed by the last INSERT, UPDATE or DELETE. */
    int changes() const;
    bool inTransaction() const;
    int userVersion();
    void setUserVersion(int version);
    /** The 32-bit number in the file's header that SQLite keeps for the application (0 when unset). */
    int applicationId();
    void setApplicationId(int id);

    /** The raw handle, for SQLite's own facilities (for example its backup API). */
    sqlite3 *handle() const { return m_handle; }

    [[noreturn]] void fail(int rc) const;

private:
    Statement prepareCached(const char *sql);
    void executeRaw(const char *sql);

    friend class Statement;
    sqlite3 *m_handle;
    QHash<const char *, sqlite3_stmt *> m_cache;
    QSet<sqlite3_stmt *> m_borrowed;
};

/**
 * One transaction on the store thread. Rolls back unless commit() succeeds; the actions
 * registered with onRollback() then undo what the transaction did outside the store (files
 * written for rows that are not kept). afterCommit() actions run once the rows are durable.
 * Transactions do not nest.
 */
class Transaction
{
public:
    explicit Transaction(StoreConnection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void onRollback(std::function<void()> action);
    void afterCommit(std::function<void()> action);

    /** Commits, then runs the after-commit actions. Throws StoreError after rolling back. */
    void commit();
    void rollback();

private:
    StoreConnection &m_connection;
    bool m_open = true;
    std::vector<std::function<void()>> m_rollbackActions;
    std::vector<std::function<void()>> m_commitActions;
};

/**
 * One read transaction on the store thread: every statement inside reads the same state of the
 * file, and the file's locks are taken once rather than around each statement. Ends when it
 * goes out of scope. Does not nest, nor sit inside a Transaction.
 */
class ReadSnapshot
{
public:
    explicit ReadSnapshot(StoreConnection &connection);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    StoreConnection &m_connection;
};

} // namespace plumbrook
