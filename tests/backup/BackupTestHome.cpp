/*
 * Builds a self-contained home for backup tests under one root folder, with Documents, tmp, the
 * store file, the preferences file and the journal placed where BackupLocations says. The store
 * and the key-value store are opened lazily on first use and kept until closeStore or destruction,
 * and every service() shares them, the home's locations and one process-wide notification centre.
 * fill(tag) writes linked rows in one transaction plus matching files and settings, all carrying
 * the tag. snapshot, documentFiles and temporaryLeftovers then read the state back so that tests
 * can compare it before and after an operation.
 */
#include "BackupTestHome.h"

#include "TestSupport.h"

#include "foundation/repositories/SettingRepository.h"
#include "foundation/settings/Preference.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace plumbrook::test {

namespace {

BackupLocations locationsUnder(const QString &root)
{
    // Only Documents and tmp are created as folders; the store, preferences and journal entries
    // are just paths, so a fresh home has none of those files until something writes them.
    BackupLocations locations;
    locations.documents = root + QStringLiteral("/Documents");
    locations.temporary = root + QStringLiteral("/tmp");
    locations.storeFile = root + QStringLiteral("/Tarnwick.sqlite");
    locations.preferencesFile = root + QStringLiteral("/preferences.json");
    locations.journalFile = root + QStringLiteral("/restore.journal");
    QDir().mkpath(locations.documents);
    QDir().mkpath(locations.temporary);
    return locations;
}

QStringList column(ObjectStore &store, bool titles)
{
    // Both queries sort their column, so callers can compare the lists directly with no regard to
    // insertion order.
    return await(store.perform([titles](StoreConnection &connection) {
        QStringList values;
        Statement rows = titles ? connection.prepare("SELECT title FROM ProjectListItemDataModel ORDER BY title")
                                : connection.prepare("SELECT location FROM IssueImageDataModel ORDER BY location");
        while (rows.step())
            values.append(rows.requiredText(0));
        return values;
    }));
}

} // namespace

QString photoName(const QString &tag)
{
    return QStringLiteral("photo-%1.jpeg").arg(tag);
}

// Members are initialised in declaration order, so m_dir exists before m_path reads its path; this
// home owns the temporary folder, which is removed last when m_dir is destroyed.
BackupTestHome::BackupTestHome()
    : m_dir(std::make_unique<QTemporaryDir>())
    , m_path(m_dir->path())
    , m_locations(locationsUnder(m_path))
{
}

// No QTemporaryDir is held here, so the folder at path outlives the home and stays the caller's to
// remove.
BackupTestHome::BackupTestHome(const QString &path)
    : m_path(path)
    , m_locations(locationsUnder(path))
{
}

BackupTestHome::~BackupTestHome()
{
    // The store is shut down before the members go, and m_dir is destroyed last, so the folder is
    // removed only after the store is closed.
    closeStore();
}

const std::shared_ptr<ObjectStore> &BackupTestHome::store()
{
    if (!m_store) {
        QString error;
        // A failed open throws with the controller's error text rather than returning a null
        // pointer; the returned reference is to the member, valid until closeStore.
        m_store = PersistenceController::openStore(m_locations.storeFile, &error);
        if (!m_store)
            throw std::runtime_error(error.toStdString());
    }
    return m_store;
}

void BackupTestHome::closeStore()
{
    // shutdown runs even if a service still shares the pointer; reset then drops only this home's
    // reference, and the next store() call opens a new one.
    if (m_store)
        m_store->shutdown();
    m_store.reset();
}

std::unique_ptr<BackupService> BackupTestHome::service()
{
    // Each call makes a new service, and calling it opens the store if it was closed.
    return std::make_unique<BackupService>(store(), m_locations, preferences(), notifications());
}

KeyValueStore &BackupTestHome::preferences()
{
    // Created once per home on first use, backed by the home's preferences file.
    if (!m_preferences)
        m_preferences = std::make_unique<KeyValueStore>(m_locations.preferencesFile);
    return *m_preferences;
}

QString BackupTestHome::companyName()
{
    SettingRepositoryImpl settings(std::make_shared<LocalStorageImpl>(preferences()));
    // Missing settings and settings without a company name both come back as an empty string.
    return settings.getAppSettings().value_or(AppSettings()).companyInfo.companyName.value_or(QString());
}

NotificationCenter &BackupTestHome::notifications()
{
    // A function-local static, so every home and test in the process shares it; its construction
    // happens once and is thread-safe under C++11.
    static NotificationCenter center;
    return center;
}

void BackupTestHome::writeFile(const QString &path, const QByteArray &content)
{
    // Parent folders are made first; a failed open or a short write throws, so a test never goes
    // on with a half-written fixture.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write test file");
}

void BackupTestHome::fill(const QString &tag)
{
    const QString photo = photoName(tag);
    // The ids chain P-, I- and M- with the tag, so the issue points to the project and the image
    // to the issue; for tag "A" this gives P-A, I-A and M-A and the title "Project A". All three
    // rows commit together.
    await(store()->perform([tag, photo](StoreConnection &connection) {
        Transaction transaction(connection);
        connection.prepare("INSERT INTO ProjectListItemDataModel (project_id, title, created_at) VALUES (?, ?, 0)")
            .bindAll(QStringLiteral("P-") + tag, QStringLiteral("Project ") + tag)
            .run();
        connection.prepare("INSERT INTO IssueListItemDataModel (issue_id, project_id, title, created_at) VALUES (?, ?, ?, 0)")
            .bindAll(QStringLiteral("I-") + tag, QStringLiteral("P-") + tag, QStringLiteral("Issue ") + tag)
            .run();
        connection
            .prepare("INSERT INTO IssueImageDataModel (image_id, issue_id, location, thumb_location, thumb_revision, created_at) "
                     "VALUES (?, ?, ?, ?, 1, 0)")
            .bindAll(QStringLiteral("M-") + tag, QStringLiteral("I-") + tag, photo, photo)
            .run();
        transaction.commit();
    }));
    const QString documents = m_locations.documents;
    // The photograph carries 4096 padding bytes, so the archive is larger than a small free-space
    // figure.
    writeFile(documents + QStringLiteral("/images/") + photo, QByteArray("photo ") + tag.toUtf8() + QByteArray(4096, 'p'));
    writeFile(documents + QStringLiteral("/thumb/") + photo, QByteArray("thumb ") + tag.toUtf8());
    writeFile(documents + QStringLiteral("/annotations/photo-") + tag + QStringLiteral(".annot"),
              QByteArray("{\"shapes\":[],\"tag\":\"") + tag.toUtf8() + QByteArray("\"}"));
    // The logo and signature have fixed names, so each fill overwrites the previous fill's copies.
    writeFile(documents + QStringLiteral("/appImages/company_logo.png"), QByteArray("logo ") + tag.toUtf8());
    writeFile(documents + QStringLiteral("/appImages/user_signature.png"), QByteArray("signature ") + tag.toUtf8());

    AppSettings settings;
    settings.companyInfo.companyName = QStringLiteral("Company ") + tag;
    settings.companyInfo.logoImagePath = QStringLiteral("company_logo.png");
    SettingRepositoryImpl(std::make_shared<LocalStorageImpl>(preferences())).saveAppSettings(settings);
    // The template name is lower-cased: tag "A" stores "template-a".
    preferences().set(StorageKeys::reportTemplateName, QStringLiteral("template-") + tag.toLower());
}

QStringList BackupTestHome::projectTitles()
{
    return column(*store(), true);
}

QStringList BackupTestHome::photographRows()
{
    return column(*store(), false);
}

QMap<QString, QByteArray> BackupTestHome::snapshot() const
{
    QMap<QString, QByteArray> files;
    const QDir documents(m_locations.documents);
    // Hidden and system entries are included, and folders are keyed too, so a new empty folder
    // also changes the snapshot.
    QDirIterator it(m_locations.documents, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QFile file(it.filePath());
        const QString key = documents.relativeFilePath(it.filePath());
        // Keys are paths relative to Documents; folders map to "<dir>" and files that cannot be
        // opened to "<unreadable>".
        files.insert(key, it.fileInfo().isDir() ? QByteArray("<dir>") : (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>")));
    }
    // The store file and its -wal companion are read only if they exist; absent files leave no
    // key, so a file created later still shows up as a difference.
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        QFile store(m_locations.storeFile + suffix);
        if (store.open(QIODevice::ReadOnly))
            files.insert(QStringLiteral("<store>") + suffix, store.readAll());
    }
    QFile preferences(m_locations.preferencesFile);
    if (preferences.open(QIODevice::ReadOnly))
        files.insert(QStringLiteral("<preferences>"), preferences.readAll());
    return files;
}

QStringList BackupTestHome::documentFiles() const
{
    QStringList files;
    const QDir documents(m_locations.documents);
    // Only files are listed, and the list is sorted to give a stable order.
    QDirIterator it(m_locations.documents, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(documents.relativeFilePath(it.next()));
    files.sort();
    return files;
}

QStringList BackupTestHome::temporaryLeftovers() const
{
    QStringList names = QDir(m_locations.temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The archive folder is expected to remain in tmp, so it is left out; anything else counts as
    // a leftover, and an existing journal adds "<journal>".
    names.removeAll(QLatin1String(BackupLocations::archiveFolderName));
    if (QFileInfo::exists(m_locations.journalFile))
        names.append(QStringLiteral("<journal>"));
    return names;
}

} // namespace plumbrook::test
