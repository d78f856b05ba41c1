/*
 * Wraps one SQLite connection with calls that raise errors, reusable prepared statements and
 * transaction guards. StoreConnection turns each failing result code into a StoreError through
 * fail(). Statement binds parameters and steps through rows; it either owns its sqlite3_stmt or
 * borrows one from the connection's cache and hands it back when destroyed. Transaction and
 * ReadSnapshot each open a transaction on construction, refuse to nest and roll back on
 * destruction unless the transaction was committed.
 */
#include "platform/store/StoreConnection.h"

#include "platform/Logging.h"

#include <sqlite3.h>

namespace plumbrook {

namespace {

QString errorText(sqlite3 *handle, int rc)
{
    if (handle)
        return QString::fromUtf8(sqlite3_errmsg(handle));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

} // namespace

// The low byte of an extended result code is its primary code, so an extended busy code such as
// SQLITE_BUSY_SNAPSHOT still counts as busy here.
bool StoreError::isBusy() const
{
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool StoreError::isFull() const
{
    return (m_code & 0xff) == SQLITE_FULL;
}

Statement::Statement(StoreConnection *connection, sqlite3_stmt *statement, bool owned)
    : m_connection(connection)
    , m_statement(statement)
    , m_owned(owned)
{
}

// Nulling the source's statement makes its destructor do nothing, so the statement is finalized or
// handed back only once.
Statement::Statement(Statement &&other) noexcept
    : m_connection(other.m_connection)
    , m_statement(other.m_statement)
    , m_owned(other.m_owned)
{
    other.m_statement = nullptr;
}

// An owned statement is finalized. A borrowed one is reset and its bindings cleared, so the next
// borrower starts fresh, and is then marked free in m_borrowed.
Statement::~Statement()
{
    if (!m_statement)
        return;
    if (m_owned) {
        sqlite3_finalize(m_statement);
        return;
    }
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_connection->m_borrowed.remove(m_statement);
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        m_connection->fail(rc);
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is freed when this method returns.
    check(sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bind(int index, const std::optional<QString> &value)
{
    return value ? bind(index, *value) : bindNull(index);
}

Statement &Statement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

Statement &Statement::bind(int index, const std::optional<QDateTime> &value)
{
    // An absent or invalid date is stored as NULL. Any other date is stored as milliseconds since
    // the epoch, which dateTime() reads back in UTC.
    if (!value || !value->isValid())
        return bindNull(index);
    return bind(index, value->toMSecsSinceEpoch());
}

Statement &Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_statement, index));
    return *this;
}

// Returns true for each row and false once the statement is done; any other code throws through
// fail().
bool Statement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_connection->fail(rc);
}

void Statement::run()
{
    while (step()) {
    }
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::optional<QString> Statement::text(int column) const
{
    if (isNull(column))
        return std::nullopt;
    // sqlite3_column_text() is called before sqlite3_column_bytes(), so the count is the length of
    // the UTF-8 text just fetched.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    QString value = QString::fromUtf8(data, size);
    // Empty text may convert to a null QString. It becomes an empty one, so callers can tell it
    // apart from the nullopt that a SQL NULL gives.
    if (value.isNull())
        value = QLatin1String("");
    return value;
}

// A SQL NULL reads as a null QString.
QString Statement::requiredText(int column) const
{
    return text(column).value_or(QString());
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::optional<QDateTime> Statement::dateTime(int column) const
{
    if (isNull(column))
        return std::nullopt;
    // Qt::UTC, not a QTimeZone: the value fits in the QDateTime itself, with no allocation
    // (local time would consult the time zone database per value).
    return QDateTime::fromMSecsSinceEpoch(integer(column), Qt::UTC);
}

StoreConnection::StoreConnection(sqlite3 *handle)
    : m_handle(handle)
{
}

// All cached statements, borrowed ones included, are finalized first, because sqlite3_close
// refuses to close while statements remain. A failed close is only logged, since a destructor
// cannot throw.
StoreConnection::~StoreConnection()
{
    for (sqlite3_stmt *statement : std::as_const(m_cache))
        sqlite3_finalize(statement);
    m_cache.clear();
    const int rc = sqlite3_close(m_handle);
    if (rc != SQLITE_OK)
        qCWarning(lcStore) << "Closing the store failed:" << sqlite3_errstr(rc);
}

void StoreConnection::fail(int rc) const
{
    throw StoreError(rc, errorText(m_handle, rc));
}

// Example: the first call for some SQL prepares it as persistent, caches it and lends it out. A
// second call made while that Statement is still alive gets a separate, non-persistent, owned
// statement, which is finalized on destruction. Once the first Statement is gone, the next call
// borrows the cached statement again.
Statement StoreConnection::prepareCached(const char *sql)
{
    auto it = m_cache.constFind(sql);
    const bool cachedInUse = it != m_cache.constEnd() && m_borrowed.contains(it.value());
    if (it != m_cache.constEnd() && !cachedInUse) {
        m_borrowed.insert(it.value());
        return Statement(this, it.value(), false);
    }
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v3(m_handle, sql, -1, cachedInUse ? 0 : SQLITE_PREPARE_PERSISTENT,
                                      &statement, nullptr);
    if (rc != SQLITE_OK) {
        // A failed prepare can leave nothing to free, and finalizing a null statement does
        // nothing, so this call is harmless either way.
        sqlite3_finalize(statement);
        fail(rc);
    }
    if (cachedInUse)
        return Statement(this, statement, true);
    m_cache.insert(sql, statement);
    m_borrowed.insert(statement);
    return Statement(this, statement, false);
}

void StoreConnection::executeRaw(const char *sql)
{
    const int rc = sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

int StoreConnection::changes() const
{
    return sqlite3_changes(m_handle);
}

// SQLite is in autocommit mode exactly when no transaction is open, so a zero means one is open.
bool StoreConnection::inTransaction() const
{
    return sqlite3_get_autocommit(m_handle) == 0;
}

int StoreConnection::userVersion()
{
    Statement statement = prepare("PRAGMA user_version");
    return statement.step() ? int(statement.integer(0)) : 0;
}

void StoreConnection::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the version is our own integer, never outside input.
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version);
    executeRaw(sql.constData());
}

int StoreConnection::applicationId()
{
    Statement statement = prepare("PRAGMA application_id");
    return statement.step() ? int(statement.integer(0)) : 0;
}

void StoreConnection::setApplicationId(int id)
{
    // As setUserVersion(): our own integer.
    const QByteArray sql = "PRAGMA application_id = " + QByteArray::number(id);
    executeRaw(sql.constData());
}

namespace {

void refuseNesting(const StoreConnection &connection)
{
    if (connection.inTransaction())
        throw StoreError(SQLITE_MISUSE, QStringLiteral("Transactions do not nest"));
}

/** Ends the open transaction, keeping nothing of it; a failure is logged (called from destructors). */
void rollBackQuietly(StoreConnection &connection)
{
    if (connection.inTransaction() && sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
        qCWarning(lcStore) << "Rollback failed:" << sqlite3_errmsg(connection.handle());
}

} // namespace

// BEGIN IMMEDIATE takes the write lock at the start. Waiting for another connection's lock
// therefore happens here, within the busy timeout, rather than at a later write in the middle of
// the transaction.
Transaction::Transaction(StoreConnection &connection)
    : m_connection(connection)
{
    refuseNesting(connection);
    connection.execute("BEGIN IMMEDIATE");
}

// A transaction still open, for example when an exception unwinds, is rolled back and its rollback
// actions run.
Transaction::~Transaction()
{
    if (m_open)
        rollback();
}

void Transaction::onRollback(std::function<void()> action)
{
    m_rollbackActions.push_back(std::move(action));
}

void Transaction::afterCommit(std::function<void()> action)
{
    m_commitActions.push_back(std::move(action));
}

// If COMMIT fails, rollback() undoes the work and runs the rollback actions before the error is
// rethrown. Commit actions run only after a successful COMMIT, once m_open is cleared.
void Transaction::commit()
{
    Q_ASSERT(m_open);
    try {
        m_connection.execute("COMMIT");
    } catch (const StoreError &) {
        rollback();
        throw;
    }
    m_open = false;
    m_rollbackActions.clear();
    for (const auto &action : m_commitActions)
        action();
    m_commitActions.clear();
}

// m_open is cleared first, so a second call, or the destructor after a failed commit, does
// nothing. Rollback actions run in reverse order of registration, and pending commit actions are
// dropped.
void Transaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    rollBackQuietly(m_connection);
    for (auto it = m_rollbackActions.rbegin(); it != m_rollbackActions.rend(); ++it)
        (*it)();
    m_rollbackActions.clear();
    m_commitActions.clear();
}

// BEGIN DEFERRED takes no lock until the first read. From then on, all reads in the snapshot see
// the same state of the database.
ReadSnapshot::ReadSnapshot(StoreConnection &connection)
    : m_connection(connection)
{
    refuseNesting(connection);
    connection.execute("BEGIN DEFERRED");
}

ReadSnapshot::~ReadSnapshot()
{
    // Nothing was written in it: ending it by a rollback loses nothing and cannot wait on a lock.
    rollBackQuietly(m_connection);
}

} // namespace plumbrook
