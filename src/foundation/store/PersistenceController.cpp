#include "foundation/store/PersistenceController.h"

#include "foundation/Logging.h"
#include "foundation/store/Entities.h"
#include "platform/paths/AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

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

StoreOptions optionsFor(const QString &filePath)
{
    StoreOptions options;
    options.filePath = filePath;
    options.schemaVersion = PersistenceController::schemaVersion;
    options.migrate = [](StoreConnection &connection, int fromVersion) {
        PersistenceController::migrate(connection, fromVersion, PersistenceController::schemaVersion);
    };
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
