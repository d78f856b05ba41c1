#include "foundation/store/PersistenceController.h"

#include "foundation/Logging.h"
#include "foundation/store/Entities.h"
#include "platform/paths/AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>

namespace plumbrook {

void PersistenceController::migrate(StoreConnection &connection, int fromVersion, int toVersion)
{
    // Written once, when the store is made: the files it writes are told apart by it.
    if (fromVersion == 0)
        connection.setApplicationId(PersistenceController::newStoreIdentity());
    // Each step makes the schema one version wrote, so that a version's schema can be made on its own.
    if (fromVersion < 1 && toVersion >= 1) {
        // Rows whose owner is gone are kept with a null owner and removed by the launch cleanup.
        connection.execute(R"sql(
            CREATE TABLE ProjectListItemDataModel (
                project_id TEXT PRIMARY KEY NOT NULL,
                title TEXT,
                short_description TEXT,
                reference TEXT,
                location TEXT,
                client TEXT,
                project_date INTEGER,
                created_at INTEGER
            );
            CREATE TABLE IssueListItemDataModel (
                issue_id TEXT PRIMARY KEY NOT NULL,
                project_id TEXT REFERENCES ProjectListItemDataModel(project_id) ON DELETE SET NULL,
                title TEXT,
                comment TEXT,
                assigned_to TEXT,
                "order" INTEGER NOT NULL DEFAULT 0,
                created_at INTEGER
            );
            CREATE INDEX IssueListItemDataModel_project ON IssueListItemDataModel(project_id);
            CREATE TABLE IssueImageDataModel (
                image_id TEXT PRIMARY KEY NOT NULL,
                issue_id TEXT REFERENCES IssueListItemDataModel(issue_id) ON DELETE SET NULL,
                location TEXT,
                thumb_location TEXT,
                thumb_revision INTEGER NOT NULL DEFAULT 0,
                created_at INTEGER
            );
            CREATE INDEX IssueImageDataModel_issue ON IssueImageDataModel(issue_id);
        )sql");
    }
}

namespace {

/** One text column of `sql`'s rows, with `argument` bound to its one parameter when given; the reason in `error` when it fails. */
QStringList textColumn(sqlite3 *handle, const char *sql, const QString &argument, QString *error)
{
    QStringList values;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        return values;
    }
    const QByteArray bound = argument.toUtf8();
    if (!argument.isNull())
        sqlite3_bind_text(statement, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        values.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    if (rc != SQLITE_DONE)
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(statement);
    return values;
}

/**
 * SQLite's own tables and indexes: its statistics and sequences, and the indexes it makes for keys.
 * SQLite keeps their names to itself; a view or trigger of such a name is planted.
 */
bool madeBySqlite(const PersistenceController::SchemaObject &object)
{
    return (object.type == QLatin1String("table") || object.type == QLatin1String("index"))
        && object.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

/** A table whose columns SQLite reads from its own definition: not a virtual one, whose module may not be here. */
bool isPlainTable(const PersistenceController::SchemaObject &object)
{
    return object.type == QLatin1String("table") && !object.sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
}

} // namespace

QList<PersistenceController::SchemaObject> PersistenceController::schemaOf(sqlite3 *handle, QString *error)
{
    QList<SchemaObject> objects;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name", -1, &statement, nullptr)
        != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        return objects;
    }
    auto text = [statement](int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
    };
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        objects.append({text(0), text(1), text(2), text(3).simplified(), {}});
    if (rc != SQLITE_DONE)
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(statement);
    for (SchemaObject &object : objects) {
        if (!error->isEmpty())
            break;
        if (isPlainTable(object))
            object.columns = textColumn(handle, "SELECT name FROM pragma_table_info(?1)", object.name, error);
    }
    return objects;
}

QList<PersistenceController::SchemaObject> PersistenceController::schemaOfVersion(int version)
{
    static QMutex lock;
    static QHash<int, QList<SchemaObject>> schemas;
    QMutexLocker locker(&lock);
    if (const auto found = schemas.constFind(version); found != schemas.constEnd())
        return *found;
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        qCCritical(lcApp) << "Cannot make the schema of version" << version << sqlite3_errmsg(handle);
        sqlite3_close(handle);
        return {};
    }
    StoreConnection connection(handle);
    QString error;
    QList<SchemaObject> objects;
    try {
        migrate(connection, 0, version);
        objects = schemaOf(handle, &error);
    } catch (const StoreError &thrown) {
        error = thrown.message();
    }
    if (!error.isEmpty()) {
        qCCritical(lcApp) << "Cannot make the schema of version" << version << error;
        return {};
    }
    schemas.insert(version, objects);
    return objects;
}

std::optional<PersistenceController::SchemaFault> PersistenceController::schemaFault(const QList<SchemaObject> &objects, int version,
                                                                                    int applicationId)
{
    using Kind = SchemaFault::Kind;
    const QList<SchemaObject> expected = version > 0 ? schemaOfVersion(version) : QList<SchemaObject>();
    const auto madeByTheApp = [&expected](const QString &type, const QString &name) {
        return std::any_of(expected.cbegin(), expected.cend(),
                           [&](const SchemaObject &made) { return made.type == type && made.name == name; });
    };
    for (const SchemaObject &object : objects) {
        if (madeBySqlite(object))
            continue;
        // An index answers nothing of its own: a person's, or the app's made again, on the app's tables.
        if (object.type == QLatin1String("index") && madeByTheApp(QStringLiteral("table"), object.table))
            continue;
        if (object.type != QLatin1String("table") || !madeByTheApp(object.type, object.name))
            return SchemaFault{Kind::ForeignObject, object.type + QLatin1Char(' ') + object.name};
    }
    // A new store is empty: the app makes its tables, its schema version and its identity at once.
    if (version == 0 && applicationId != 0)
        return SchemaFault{Kind::ForeignApplicationId, QString::number(applicationId)};
    for (const SchemaObject &made : expected) {
        if (made.type != QLatin1String("table"))
            continue;
        const auto found = std::find_if(objects.cbegin(), objects.cend(), [&made](const SchemaObject &object) {
            return object.type == made.type && object.name == made.name;
        });
        if (found == objects.cend())
            return SchemaFault{Kind::Lacking, QStringLiteral("table ") + made.name};
        for (const QString &column : made.columns) {
            if (!found->columns.contains(column))
                return SchemaFault{Kind::Lacking, QStringLiteral("column %1 of the table %2").arg(column, made.name)};
        }
    }
    return std::nullopt;
}

void PersistenceController::refuseForeignStore(StoreConnection &connection, int version)
{
    if (version > 0 && schemaOfVersion(version).isEmpty())
        throw StoreError(SQLITE_INTERNAL, QStringLiteral("The schema of version %1 cannot be made").arg(version));
    QString error;
    const QList<SchemaObject> objects = schemaOf(connection.handle(), &error);
    if (!error.isEmpty())
        throw StoreError(SQLITE_ERROR, error);
    const std::optional<SchemaFault> fault = schemaFault(objects, version, connection.applicationId());
    if (!fault)
        return;
    const QString foreign = QStringLiteral("The store is another program's database: ");
    switch (fault->kind) {
    case SchemaFault::Kind::ForeignObject:
        throw StoreError(SQLITE_CANTOPEN, foreign + (version == 0 ? QStringLiteral("it holds the %1 and no schema version of the app")
                                                                  : QStringLiteral("it holds the %1, which the app never makes"))
                                                        .arg(fault->what));
    case SchemaFault::Kind::ForeignApplicationId:
        throw StoreError(SQLITE_CANTOPEN,
                         foreign + QStringLiteral("it carries the application id %1, and the app's tables are not in it").arg(fault->what));
    case SchemaFault::Kind::Lacking:
        throw StoreError(SQLITE_CORRUPT, QStringLiteral("The store is damaged: it lacks the %1 of schema %2").arg(fault->what).arg(version));
    }
}

namespace {

StoreOptions optionsFor(const QString &filePath)
{
    StoreOptions options;
    options.filePath = filePath;
    options.schemaVersion = PersistenceController::schemaVersion;
    options.migrate = [](StoreConnection &connection, int fromVersion) {
        PersistenceController::migrate(connection, fromVersion, PersistenceController::schemaVersion);
    };
    // Another program's database put in the store's place is left as it is, never made the app's.
    options.refuseForeign = &PersistenceController::refuseForeignStore;
    return options;
}

QString unresolvedErrorText(const QString &description, const QString &filePath)
{
    return QStringLiteral("Unresolved error %1, {path: %2}").arg(description, filePath);
}

[[noreturn]] void unresolvedError(const QString &description, const QString &filePath)
{
    qFatal("%s", qPrintable(unresolvedErrorText(description, filePath)));
}

} // namespace

QString newUuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

PersistenceController::PersistenceController(bool inMemory, const QString &filePath)
{
    if (inMemory) {
        m_context = openInMemoryStore();
        return;
    }
    // Opening, checking and setting up the file is the store's first work, done on its thread
    // while the window loads. A file that fails there refuses all work; the launch, waiting in
    // waitUntilReady(), stops the app before anything runs over it.
    StoreOptions options = optionsFor(filePath);
    options.setupFailedInBackground = [filePath](const QString &description) {
        qCWarning(lcApp).noquote() << "The store" << filePath << "cannot be used:" << description;
    };
    QString error;
    m_context = ObjectStore::open(options, &error);
    if (!m_context)
        unresolvedError(error, filePath);
}

int PersistenceController::newStoreIdentity()
{
    return int(QRandomGenerator::system()->bounded(1u, 0x80000000u));
}

PersistenceController &PersistenceController::shared()
{
    static PersistenceController controller(false, AppPaths::storeFile());
    // The store's queued work, its set-up included, ends with the application, before whatever
    // owns the state folder may take it away.
    static const bool drainedWithTheApplication = [] {
        qAddPostRoutine([] { controller.shutdown(); });
        return true;
    }();
    Q_UNUSED(drainedWithTheApplication);
    return controller;
}

std::shared_ptr<ObjectStore> PersistenceController::openStore(const QString &filePath, QString *error)
{
    return ObjectStore::open(optionsFor(filePath), error);
}

std::shared_ptr<ObjectStore> PersistenceController::openInMemoryStore()
{
    QString error;
    auto store = ObjectStore::open(optionsFor(QString()), &error);
    if (!store)
        unresolvedError(error, QStringLiteral(":memory:"));
    return store;
}

std::optional<QString> PersistenceController::waitUntilReady() const
{
    const QString failure = m_context->waitUntilSetUp();
    if (failure.isEmpty())
        return std::nullopt;
    return unresolvedErrorText(failure, m_context->filePath());
}

void PersistenceController::shutdown()
{
    m_context->shutdown();
}

} // namespace plumbrook
