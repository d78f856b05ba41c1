/*
 * Makes, checks and puts in place copies of the app's SQLite store. writeCopy takes a consistent
 * copy of the live store through its own connection; replaceContent and replaceFileContent open a
 * staged file read-only and copy all of its pages into the live store in one transaction, the
 * first through the open connection and the second by opening the store file itself, as
 * RestoreSwap does at start-up. validate decides whether a file may be restored, and bringForward
 * migrates an accepted file and matches its page size to the live store before its pages are
 * copied in. Failures come back as values, never as exceptions.
 */
#include "backup/StoreCopy.h"

#include "backup/BackupLogging.h"
#include "foundation/files/FileUtility.h"
#include "foundation/store/PersistenceController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace plumbrook {

namespace {

using Case = CopyPersistentStoreErrors::Case;

CopyPersistentStoreErrors failure(Case kind, const QString &message)
{
    return CopyPersistentStoreErrors{kind, message};
}

QString urlText(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

/** A path the caller may hand us: absolute, as a file URL would be. */
bool isFilePath(const QString &path)
{
    // Relative and empty paths are refused.
    return !path.isEmpty() && QDir::isAbsolutePath(path);
}

/** A store file opened read-only and taken as unchanging: nothing else writes our staging. */
sqlite3 *openImmutable(const QString &file, QString *error)
{
    QUrl url = QUrl::fromLocalFile(file);
    // The immutable flag makes SQLite skip locking and change checks on this file, which only
    // holds because nothing else writes it while it is open.
    url.setQuery(QStringLiteral("immutable=1"));
    const QByteArray uri = url.toEncoded();
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        *error = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(handle);
        return nullptr;
    }
    return handle;
}

/** Copies every page of `source` into `destination` in one transaction of the destination. */
std::optional<StoreError> copyPages(sqlite3 *destination, sqlite3 *source)
{
    sqlite3_backup *backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup)
        return StoreError(sqlite3_errcode(destination), QString::fromUtf8(sqlite3_errmsg(destination)));
    // Passing -1 copies every remaining page in one step, so the destination changes in a single
    // transaction. finish is called even after a failed step, to release the backup object; the
    // step's error is reported first.
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE)
        return StoreError(step, QString::fromUtf8(sqlite3_errstr(step)));
    if (finish != SQLITE_OK)
        return StoreError(finish, QString::fromUtf8(sqlite3_errmsg(destination)));
    return std::nullopt;
}

/** A failed copy of pages into the live store: a busy store or a full disk says so. */
CopyPersistentStoreErrors pagesNotCopied(const StoreError &error)
{
    CopyPersistentStoreErrors failed = failure(Case::CopyStoreError, QStringLiteral("Could not restore: ") + error.message());
    failed.noRoom = error.isFull();
    failed.busy = error.isBusy();
    return failed;
}

// Returns the given column of every row as text. On failure it sets *error and returns the rows
// read so far; it never clears *error, so a caller that reuses one string must check it after each
// call, as validate does.
QStringList singleColumn(sqlite3 *handle, const char *sql, int column, QString *error)
{
    QStringList values;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        return values;
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        values.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column))));
    if (rc != SQLITE_DONE)
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(statement);
    return values;
}

using SchemaObject = PersistenceController::SchemaObject;

/** Whether `table` has `column`, for the columns a version may not have. */
bool hasColumn(sqlite3 *handle, const char *table, const char *column, QString *error)
{
    // A table that does not exist gives no rows, so it reads as lacking the column rather than as
    // an error.
    const QByteArray sql = QByteArray("SELECT name FROM pragma_table_info('") + table + "')";
    return singleColumn(handle, sql.constData(), 0, error).contains(QLatin1String(column));
}

} // namespace

QString StoreCopy::storeFileName(const ObjectStore &store)
{
    // Only the file name, e.g. "/data/store.sqlite" gives "store.sqlite"; a backup folder holds
    // its copy under the same name.
    return QFileInfo(store.filePath()).fileName();
}

StoreCopyResult StoreCopy::writeCopy(StoreConnection &connection, const QString &file)
{
    try {
        // VACUUM INTO writes a compacted, consistent copy and fails if the target exists and is
        // not empty. The connection reports errors by throwing StoreError, which is turned into a
        // result here with the busy and full flags kept.
        connection.prepare("VACUUM INTO ?").bind(1, file).run();
        return std::nullopt;
    } catch (const StoreError &error) {
        CopyPersistentStoreErrors failed = failure(Case::CopyStoreError, error.message());
        failed.noRoom = error.isFull();
        failed.busy = error.isBusy();
        return failed;
    }
}

StoreCopyResult StoreCopy::replaceContent(StoreConnection &connection, const QString &file)
{
    QString error;
    sqlite3 *source = openImmutable(file, &error);
    if (!source)
        return failure(Case::CopyStoreError, QStringLiteral("Could not restore: ") + error);
    const std::optional<StoreError> copied = copyPages(connection.handle(), source);
    // The source is closed before the result is looked at, so no path leaves it open.
    sqlite3_close(source);
    if (copied)
        return pagesNotCopied(*copied);
    return std::nullopt;
}

StoreCopyResult StoreCopy::replaceFileContent(const QString &storeFile, const QString &file)
{
    sqlite3 *live = nullptr;
    const QByteArray path = QFile::encodeName(storeFile);
    // No create flag: a missing live store fails instead of being made empty.
    int rc = sqlite3_open_v2(path.constData(), &live, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = live ? QString::fromUtf8(sqlite3_errmsg(live)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(live);
        return failure(Case::CopyStoreError, QStringLiteral("Could not restore: ") + message);
    }
    QString error;
    sqlite3 *source = openImmutable(file, &error);
    if (!source) {
        sqlite3_close(live);
        return failure(Case::CopyStoreError, QStringLiteral("Could not restore: ") + error);
    }
    const std::optional<StoreError> copied = copyPages(live, source);
    sqlite3_close(source);
    // Both handles are closed before either outcome is returned.
    sqlite3_close(live);
    if (copied)
        return pagesNotCopied(*copied);
    return std::nullopt;
}

StoreCopyResult StoreCopy::copyPersistentStores(ObjectStore &store, const QString &destination, bool overwriting)
{
    if (!isFilePath(destination))
        return failure(Case::InvalidDestination, QStringLiteral("Destination URL must be a file URL"));
    const QFileInfo info(destination);
    const bool exists = info.exists() || info.isSymLink();
    // When overwriting, whatever is at the destination (file, folder or link) is removed first;
    // otherwise an existing destination must be a folder.
    if (overwriting) {
        if (exists && !FileUtility::removeItemIfExists(destination))
            return failure(Case::DestinationNotRemoved, QStringLiteral("Can't overwrite destination at ") + urlText(destination));
    } else if (exists && !info.isDir()) {
        return failure(Case::InvalidDestination, QStringLiteral("Destination URL must be a directory"));
    }
    if (!QDir().mkpath(destination))
        return failure(Case::DestinationError, QStringLiteral("Could not create destination directory at ") + urlText(destination));
    // An in-memory store has no file to copy: the folder is made and the call succeeds.
    if (store.isInMemory())
        return std::nullopt;

    const QString copy = destination + QLatin1Char('/') + storeFileName(store);
    // Without overwriting, an existing copy or a dangling link is refused here rather than left
    // for VACUUM INTO to fail on.
    if (!overwriting && (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink()))
        return failure(Case::DestinationError, QStringLiteral("Destination already exists at ") + urlText(copy));
    // The copy runs as work on the store's own connection through perform.
    return store.perform([copy](StoreConnection &connection) { return writeCopy(connection, copy); }).result();
}

StoreCopyResult StoreCopy::restorePersistentStore(ObjectStore &store, const QString &folder)
{
    if (!isFilePath(folder))
        return failure(Case::InvalidSource, QStringLiteral("Backup URL must be a file URL"));
    const QFileInfo info(folder);
    if (!info.exists())
        return failure(Case::InvalidSource, QStringLiteral("Source URL must exist"));
    if (!info.isDir())
        return failure(Case::InvalidSource, QStringLiteral("Source URL must be a directory"));
    const QString file = folder + QLatin1Char('/') + storeFileName(store);
    if (!QFileInfo(file).isFile())
        return failure(Case::InvalidSource, QStringLiteral("Missing backup store for ") + urlText(file));
    // Logs only when the pages were copied in.
    StoreCopyResult result = store.perform([file](StoreConnection &connection) { return replaceContent(connection, file); }).result();
    if (!result)
        qCInfo(lcBackup).noquote() << "Restored temp store:" << file;
    return result;
}

RestoreResult StoreCopy::validate(const QString &file)
{
    using Reason = RestoreError::Reason;
    // Checks go from cheap to costly, and each failure names its reason, e.g. NewerVersion for a
    // schema above this build's.
    if (!QFileInfo(file).isFile())
        return RestoreResult(Reason::NotABackup, QStringLiteral("No store file in the backup"));
    QString error;
    sqlite3 *handle = openImmutable(file, &error);
    if (!handle)
        return RestoreResult(Reason::DamagedStore, QStringLiteral("The backup's store cannot be opened: ") + error);
    auto done = [handle](RestoreResult result) {
        sqlite3_close(handle);
        return result;
    };
    const auto unreadable = [&error] { return RestoreResult(Reason::DamagedStore, QStringLiteral("The backup's store cannot be read: ") + error); };

    const QStringList version = singleColumn(handle, "PRAGMA user_version", 0, &error);
    if (!error.isEmpty())
        return done(unreadable());
    // A missing or non-numeric version reads as 0 and is rejected as no known schema.
    const int schema = version.value(0).toInt();
    if (schema < 1)
        return done(RestoreResult(Reason::NotABackup, QStringLiteral("The backup's store has no known schema")));
    if (schema > PersistenceController::schemaVersion)
        return done(RestoreResult(Reason::NewerVersion,
                                  QStringLiteral("The backup was made by a newer version of the app (schema %1)").arg(schema)));

    // By the launch's own rule: the app's tables, and nothing that would run or answer in place of
    // them (a trigger, a view, another table). Checked before the integrity check, which is costly
    // on a planted file.
    const QList<SchemaObject> objects = PersistenceController::schemaOf(handle, &error);
    if (!error.isEmpty())
        return done(unreadable());
    // A version within range must still have a schema this build can make.
    if (PersistenceController::schemaOfVersion(schema).isEmpty())
        return done(RestoreResult(Reason::Failed, QStringLiteral("The schema of version %1 cannot be made").arg(schema)));
    const QStringList applicationId = singleColumn(handle, "PRAGMA application_id", 0, &error);
    if (!error.isEmpty())
        return done(unreadable());
    using Fault = PersistenceController::SchemaFault;
    // Lacking means a required object is missing; any other fault is an object the app never
    // creates.
    if (const std::optional<Fault> fault = PersistenceController::schemaFault(objects, schema, applicationId.value(0).toInt())) {
        if (fault->kind == Fault::Kind::Lacking)
            return done(RestoreResult(Reason::UnknownStore, QStringLiteral("The backup's store lacks the %1 of schema %2").arg(fault->what).arg(schema)));
        return done(RestoreResult(Reason::ForeignStore, QStringLiteral("The backup's store holds something the app does not make: ") + fault->what));
    }

    const QStringList integrity = singleColumn(handle, "PRAGMA integrity_check", 0, &error);
    if (!error.isEmpty())
        return done(unreadable());
    // A sound file answers a single row "ok"; otherwise the first reported problem is shown.
    if (integrity != QStringList{QStringLiteral("ok")})
        return done(RestoreResult(Reason::DamagedStore, QStringLiteral("The backup's store is damaged: ") + integrity.value(0)));

    // Rows are matched by their texts: an identifier of another type is never found, and the
    // launch cleanup would take its rows and files for orphans.
    const std::pair<const char *, const char *> textColumns[] = {
        {"ProjectListItemDataModel", "project_id"}, {"IssueListItemDataModel", "issue_id"},
        {"IssueListItemDataModel", "project_id"},   {"IssueImageDataModel", "image_id"},
        {"IssueImageDataModel", "issue_id"},        {"IssueImageDataModel", "location"},
        {"IssueImageDataModel", "thumb_location"},
    };
    // Columns that an older schema does not have are skipped. Every value must be text or null:
    // one integer 42 in project_id makes the count "1" and rejects the file.
    for (const auto &[table, column] : textColumns) {
        const bool present = hasColumn(handle, table, column, &error);
        if (!error.isEmpty())
            return done(unreadable());
        if (!present)
            continue;
        // Table and column come only from the fixed list above.
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table + " WHERE typeof(" + column + ") NOT IN ('text', 'null')";
        const QStringList count = singleColumn(handle, sql.constData(), 0, &error);
        if (!error.isEmpty())
            return done(unreadable());
        if (count.value(0) != QLatin1String("0"))
            return done(RestoreResult(Reason::DamagedStore, QStringLiteral("The backup's store holds %1.%2 values that are not texts")
                                                                .arg(QLatin1String(table), QLatin1String(column))));
    }
    return done(RestoreResult());
}

RestoreResult StoreCopy::bringForward(const QString &file, int pageSize)
{
    using Reason = RestoreError::Reason;
    sqlite3 *handle = nullptr;
    const QByteArray path = QFile::encodeName(file);
    if (sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("out of memory");
        sqlite3_close(handle);
        return RestoreResult(Reason::Failed, QStringLiteral("The backup's store cannot be opened to bring it forward: ") + message);
    }
    StoreConnection connection(handle);
    try {
        // The migration and the new version number are committed together, so the file never shows
        // a new version over an old schema.
        const int version = connection.userVersion();
        if (version < PersistenceController::schemaVersion) {
            Transaction migration(connection);
            PersistenceController::migrate(connection, version, PersistenceController::schemaVersion);
            connection.setUserVersion(PersistenceController::schemaVersion);
            migration.commit();
            qCInfo(lcBackup) << "The backup's store moved from schema" << version << "to" << PersistenceController::schemaVersion;
        }
        // The live store takes the pages as they are: they must be of its size. A size is set
        // by VACUUM, outside the write-ahead log.
        qint64 currentSize = 0;
        {
            Statement current = connection.prepare("PRAGMA page_size");
            if (current.step())
                currentSize = current.integer(0);
        }
        // A pageSize of zero or less leaves the size alone. For example, a backup with 4096-byte
        // pages and a live store with 8192 switches to DELETE journaling, since WAL mode cannot
        // change the page size, sets 8192 and rebuilds the file with VACUUM.
        if (pageSize > 0 && currentSize != pageSize) {
            connection.execute("PRAGMA journal_mode = DELETE");
            const QByteArray setSize = "PRAGMA page_size = " + QByteArray::number(pageSize);
            char *message = nullptr;
            // Run through sqlite3_exec directly so that SQLite's own message can be returned.
            if (sqlite3_exec(handle, setSize.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
                const QString why = QString::fromUtf8(message);
                sqlite3_free(message);
                return RestoreResult(Reason::Failed, QStringLiteral("The backup's store cannot take the page size: ") + why);
            }
            connection.execute("VACUUM");
            qCInfo(lcBackup) << "The backup's store moved from pages of" << currentSize << "bytes to" << pageSize;
        }
    } catch (const StoreError &error) {
        // A full disk is reported as NoSpace, so the caller can say so.
        return RestoreResult(error.isFull() ? Reason::NoSpace : Reason::Failed,
                             QStringLiteral("The backup's store cannot be brought forward: ") + error.message());
    }
    return RestoreResult();
}

} // namespace plumbrook
