// Restoring archives: a round trip into a fresh home, and a corpus of bad archives that must
// leave the live data byte for byte as it was.
#include "BackupTestHome.h"
#include "TestSupport.h"
#include "TestZip.h"

#include "backup/BackupService.h"
#include "foundation/files/FileUtility.h"
#include "foundation/settings/Preference.h"
#include "foundation/workers/ResourceCleanupWorker.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/paths/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>
#include <QSignalSpy>

#include <sqlite3.h>
#include <zlib.h>

#include <gtest/gtest.h>

namespace plumbrook::test {
namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** An archive made by a backup of a home filled with `tag`; also gives that home's store bytes. */
struct MadeArchive
{
    QString path;
    QByteArray store;
    QMap<QString, QByteArray> documents;
};

MadeArchive makeArchive(const QString &tag, const QString &into)
{
    BackupTestHome source;
    source.fill(tag);
    BackupTestHome::writeFile(source.locations().documents + QStringLiteral("/.hidden-top"), "hidden");
    const QString archive = source.service()->generateBackup().value();
    MadeArchive made;
    made.path = into;
    QFile::copy(archive, into);
    for (const TestZipInfo &entry : readTestZip(into)) {
        if (entry.name.endsWith(QLatin1String("/Tarnwick.sqlite")))
            made.store = entry.data;
        else if (!entry.name.startsWith(QLatin1String("Documents/database/")))
            made.documents.insert(entry.name.mid(QStringLiteral("Documents/").size()), entry.data);
    }
    return made;
}

/** The store file after `sql` ran on it. */
QByteArray storeAfter(const QByteArray &store, const QByteArray &sql)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/s.sqlite");
    BackupTestHome::writeFile(path, store);
    sqlite3 *handle = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &handle);
    char *error = nullptr;
    const int rc = sqlite3_exec(handle, sql.constData(), nullptr, nullptr, &error);
    const QByteArray message = error ? QByteArray(error) : QByteArray();
    sqlite3_free(error);
    sqlite3_close(handle);
    if (rc != SQLITE_OK)
        throw std::runtime_error(message.toStdString());
    return readAll(path);
}

class BackupRestore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        good = makeArchive(QStringLiteral("A"), work.path() + QStringLiteral("/good.zip"));
        ASSERT_FALSE(good.store.isEmpty());
    }

    /** The store and a photograph entry, the rest of a valid archive. */
    QList<TestZipEntry> validEntries() const
    {
        return {
            {"Documents/database/Tarnwick.sqlite", good.store},
            {"Documents/images/photo-Z.jpeg", "a photograph"},
        };
    }

    QString write(const QString &name, const QList<TestZipEntry> &entries)
    {
        const QString path = work.path() + QLatin1Char('/') + name;
        writeTestZip(path, entries);
        return path;
    }

    QTemporaryDir work;
    MadeArchive good;
};

TEST_F(BackupRestore, aRoundTripIntoAFreshHomeBringsBackRowsAndEveryFile)
{
    BackupTestHome fresh;
    BackupTestHome::writeFile(fresh.locations().documents + QStringLiteral("/only-here.txt"), "mine");
    QSignalSpy announced(&BackupTestHome::notifications(), &NotificationCenter::posted);
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);

    auto service = fresh.service();
    const RestoreResult restored = service->restoreBackup(good.path);
    ASSERT_TRUE(restored) << restored.error().detail.toStdString();

    EXPECT_EQ(fresh.projectTitles(), QStringList{QStringLiteral("Project A")});
    // The settings: in the live store that the screens read, and in its file.
    EXPECT_EQ(fresh.companyName(), QStringLiteral("Company A"));
    EXPECT_EQ(fresh.preferences().stringValue(StorageKeys::reportTemplateName), QStringLiteral("template-a"));
    EXPECT_EQ(KeyValueStore(fresh.locations().preferencesFile).stringValue(StorageKeys::reportTemplateName),
              QStringLiteral("template-a"));
    EXPECT_EQ(fresh.photographRows(), QStringList{photoName(QStringLiteral("A"))});
    for (auto it = good.documents.cbegin(); it != good.documents.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (it.key().startsWith(QLatin1Char('.'))) {
            EXPECT_FALSE(QFileInfo::exists(fresh.locations().documents + QLatin1Char('/') + it.key()));
            continue;
        }
        const QString path = fresh.locations().documents + QLatin1Char('/') + it.key();
        EXPECT_EQ(readAll(path), it.value());
        // Newer than any read of the rows made before the restore.
        EXPECT_GE(QFileInfo(path).lastModified(), started);
    }
    EXPECT_EQ(readAll(fresh.locations().documents + QStringLiteral("/only-here.txt")), QByteArray("mine"));
    EXPECT_FALSE(QFileInfo::exists(fresh.locations().documents + QStringLiteral("/database")));
    EXPECT_TRUE(fresh.temporaryLeftovers().isEmpty()) << fresh.temporaryLeftovers().join(u',').toStdString();

    ASSERT_TRUE(waitUntil([&] { return !announced.isEmpty(); }));
    EXPECT_EQ(announced.first().first().toString(), QString(Notifications::persistentStoreReplaced));
}

TEST_F(BackupRestore, theArchivesSettingsReplaceTheUsersAndAnArchiveWithoutThemKeepsThem)
{
    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    home.preferences().set(StorageKeys::strokeColor, QStringLiteral("FF0000FF"));
    home.preferences().set(StorageKeys::userSharedPdf, true);
    // A key the backup's home never set is removed: the user there had the default.
    ASSERT_TRUE(home.service()->restoreBackup(good.path));
    EXPECT_EQ(home.companyName(), QStringLiteral("Company A"));
    EXPECT_FALSE(home.preferences().stringValue(StorageKeys::strokeColor));
    // Not a choice of the user's: it stays.
    EXPECT_EQ(home.preferences().boolValue(StorageKeys::userSharedPdf), true);

    home.preferences().set(StorageKeys::reportTemplateName, QStringLiteral("compact"));
    const QString withoutSettings = write(QStringLiteral("no-settings.zip"), validEntries());
    const auto settingsBefore = home.snapshot().value(QStringLiteral("<preferences>"));
    ASSERT_TRUE(home.service()->restoreBackup(withoutSettings));
    EXPECT_EQ(home.companyName(), QStringLiteral("Company A"));
    EXPECT_EQ(home.preferences().stringValue(StorageKeys::reportTemplateName), QStringLiteral("compact"));
    EXPECT_EQ(home.snapshot().value(QStringLiteral("<preferences>")), settingsBefore);
}

TEST_F(BackupRestore, anArchiveZippedAgainByAnotherToolRestores)
{
    // Info-ZIP's zip writes extra fields (times, owners) and Unix modes that ours does not.
    const QString unpacked = work.path() + QStringLiteral("/unpacked");
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), good.path, QStringLiteral("-d"), unpacked});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    ASSERT_EQ(unzip.exitCode(), 0);
    const QString again = work.path() + QStringLiteral("/again.zip");
    QProcess zip;
    zip.setWorkingDirectory(unpacked);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), again, QStringLiteral("Documents")});
    ASSERT_TRUE(zip.waitForFinished(30000));
    ASSERT_EQ(zip.exitCode(), 0);

    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    const RestoreResult restored = home.service()->restoreBackup(again);
    ASSERT_TRUE(restored) << restored.error().detail.toStdString();
    EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project A")});
    EXPECT_EQ(home.companyName(), QStringLiteral("Company A"));
}

TEST_F(BackupRestore, replacesTheItemsTheArchiveHasWhole)
{
    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    BackupTestHome::writeFile(home.locations().documents + QStringLiteral("/appImages/extra.png"), "extra");
    ASSERT_TRUE(home.service()->restoreBackup(good.path));
    EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project A")});
    EXPECT_EQ(home.documentFiles(), (QStringList{
                                        QStringLiteral("annotations/photo-A.annot"),
                                        QStringLiteral("appImages/company_logo.png"),
                                        QStringLiteral("appImages/user_signature.png"),
                                        QStringLiteral("images/photo-A.jpeg"),
                                        QStringLiteral("thumb/photo-A.jpeg"),
                                    }));
}

TEST_F(BackupRestore, takesAnyCaseOfZipAndTheSameNamePickedTwice)
{
    BackupTestHome home;
    auto service = home.service();
    const QString upper = work.path() + QStringLiteral("/Backup.ZIP");
    ASSERT_TRUE(QFile::copy(good.path, upper));
    for (int pick = 0; pick < 2; ++pick) {
        SCOPED_TRACE(pick);
        const TaskResult<QString> first = service->copyPickedArchive(upper);
        const TaskResult<QString> again = service->copyPickedArchive(upper);
        ASSERT_TRUE(first);
        ASSERT_TRUE(again);
        EXPECT_NE(first.value(), again.value());
        EXPECT_TRUE(service->restoreBackup(first.value()));
        service->removePickedCopy(first.value());
        service->removePickedCopy(again.value());
        EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
    }
    EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project A")});
    EXPECT_FALSE(service->copyPickedArchive(work.path() + QStringLiteral("/missing.zip")));
}

TEST_F(BackupRestore, refusesEveryBadArchiveWithItsReasonAndLeavesTheLiveDataByteIdentical)
{
    using Reason = RestoreError::Reason;
    QByteArray damagedStore = good.store;
    // The second page's header: not a b-tree page any more.
    ASSERT_GT(damagedStore.size(), 3 * 4096);
    for (int i = 4096; i < 4096 + 12; ++i)
        damagedStore[i] = char(0xA5);
    QByteArray goodBytes = readAll(good.path);
    QByteArray truncated = goodBytes.left(goodBytes.size() * 6 / 10);
    // A stored entry whose data no longer matches its CRC.
    QList<TestZipEntry> crcEntries = validEntries();
    crcEntries.append({"Documents/images/marked.jpeg", "MARKER-0123456789", true});
    const QString crcPath = write(QStringLiteral("crc.zip"), crcEntries);
    QByteArray badCrc = readAll(crcPath);
    const qsizetype marker = badCrc.indexOf("MARKER-0123456789");
    ASSERT_GT(marker, 0);
    badCrc[marker + 8] = 'X';

    struct Case
    {
        const char *what;
        Reason reason;
        const char *detail;
        QString path;
    };
    auto with = [this](QList<TestZipEntry> extra) {
        QList<TestZipEntry> entries = validEntries();
        entries.append(extra);
        return entries;
    };
    auto withStore = [this](const QByteArray &store) {
        return QList<TestZipEntry>{{"Documents/database/Tarnwick.sqlite", store}, {"Documents/images/photo-Z.jpeg", "p"}};
    };
    auto bytesFile = [this](const QString &name, const QByteArray &bytes) {
        const QString path = work.path() + QLatin1Char('/') + name;
        BackupTestHome::writeFile(path, bytes);
        return path;
    };
    const QByteArray zeros(8 * 1024 * 1024, '\0');

    // 300 records over one stream of 23 MB of zeros (about 23 KB deflated).
    QList<TestZipEntry> shared = with({{"Documents/images/bomb-0.jpeg", QByteArray(23 * 1024 * 1024, '\0')}});
    for (int i = 1; i < 300; ++i) {
        TestZipEntry again("Documents/images/bomb-" + QByteArray::number(i) + ".jpeg", QByteArray());
        again.sharesDataOf = 2;
        shared.append(again);
    }
    // A whole entry, local header and data, inside another's stored data.
    TestZipEntry inner("Documents/images/inner.jpeg", QByteArray(5000, 'i'));
    inner.insidePrevious = true;
    const QList<TestZipEntry> overlapping = with({{"Documents/images/outer.jpeg", QByteArray(5000, 'o'), true}, inner});
    // Half the compressed size it has: the stream does not end within it.
    QByteArray noise;
    for (int i = 0; noise.size() < 200000; ++i)
        noise += QByteArray::number(qint64(i) * 7919 % 104729);
    TestZipEntry understated("Documents/images/under.jpeg", noise);
    understated.declaredCompressedSize = quint64(rawDeflate(noise, Z_DEFAULT_COMPRESSION).size() / 2);
    // 1030 to 1, declared ten times larger and padded, so that it looks 103 to 1.
    const QByteArray thirtyMegabytes(30 * 1024 * 1024, '\0');
    TestZipEntry overstated("Documents/images/over.jpeg", thirtyMegabytes);
    const qsizetype real = rawDeflate(thirtyMegabytes, Z_DEFAULT_COMPRESSION).size();
    overstated.declaredCompressedSize = quint64(real) * 10;
    overstated.padding = QByteArray(real * 9, 'x');
    // Entries of exactly 1 MiB of zeros, each under any per-entry floor.
    QList<TestZipEntry> mebibytes = validEntries();
    const QByteArray mebibyte(1024 * 1024, '\0');
    for (int i = 0; i < 1000; ++i)
        mebibytes.append({"Documents/images/mib-" + QByteArray::number(i) + ".jpeg", mebibyte});

    const std::vector<Case> cases = {
        {"zip-slip", Reason::UnsafeContent, "relative or empty component", write(QStringLiteral("slip.zip"), with({{"Documents/../evil.txt", "evil"}}))},
        {"deep zip-slip", Reason::UnsafeContent, "relative or empty component", write(QStringLiteral("slip2.zip"), with({{"Documents/images/../../../evil.txt", "evil"}}))},
        {"absolute path", Reason::UnsafeContent, "absolute path", write(QStringLiteral("absolute.zip"), with({{"/tmp/plumbrook-evil.txt", "evil"}}))},
        {"backslashes", Reason::UnsafeContent, "backslash", write(QStringLiteral("backslash.zip"), with({{"Documents\\images\\evil.jpeg", "evil"}}))},
        {"symlink", Reason::UnsafeContent, "link or special file", write(QStringLiteral("link.zip"), with({{"Documents/images/link.jpeg", "/etc/passwd", true, 3u << 8 | 30, 0120777ul << 16}}))},
        {"duplicate names", Reason::UnsafeContent, "duplicate name", write(QStringLiteral("duplicate.zip"), with({{"Documents/images/photo-Z.jpeg", "again"}}))},
        {"file and folder of one name", Reason::UnsafeContent, "both a file and a folder", write(QStringLiteral("clash.zip"), with({{"Documents/images/photo-Z.jpeg/inner", "x"}}))},
        {"a file for a folder", Reason::UnsafeContent, "in place of the folder images",
         write(QStringLiteral("file-folder.zip"), {{"Documents/database/Tarnwick.sqlite", good.store}, {"Documents/images", "not a folder"}})},
        {"truncated", Reason::Damaged, "cut short", bytesFile(QStringLiteral("truncated.zip"), truncated)},
        {"bad CRC", Reason::Damaged, "CRC error", bytesFile(QStringLiteral("badcrc.zip"), badCrc)},
        {"size larger than declared", Reason::Damaged, "larger than declared", write(QStringLiteral("lying.zip"), with({{"Documents/images/big.jpeg", QByteArray(100000, 'b'), false, 0, 0, std::optional<quint64>(1000)}}))},
        {"understated compressed size", Reason::Damaged, "Truncated entry", write(QStringLiteral("understated.zip"), with({understated}))},
        {"overstated compressed size", Reason::Damaged, "Data after the end", write(QStringLiteral("overstated.zip"), with({overstated}))},
        {"shared-stream bomb", Reason::Oversized, "share or overlap", write(QStringLiteral("shared.zip"), shared)},
        {"overlapping entries", Reason::Oversized, "share or overlap", write(QStringLiteral("overlap.zip"), overlapping)},
        {"ratio bomb", Reason::Oversized, "beyond 1000:1", write(QStringLiteral("bomb.zip"), with({{"Documents/images/bomb.jpeg", zeros, false, 0, 0, std::optional<quint64>(3ull << 30)}}))},
        {"entries of exactly 1 MiB", Reason::Oversized, "beyond 1000:1", write(QStringLiteral("mebibytes.zip"), mebibytes)},
        {"corrupt store", Reason::Damaged, "malformed", write(QStringLiteral("corrupt.zip"), withStore(damagedStore))},
        {"not a store", Reason::Damaged, "not a database", write(QStringLiteral("notastore.zip"), withStore("hello"))},
        {"trigger", Reason::ForeignStore, "trigger wipe",
         write(QStringLiteral("trigger.zip"), withStore(storeAfter(good.store, "CREATE TRIGGER wipe AFTER INSERT ON IssueImageDataModel "
                                                                              "BEGIN DELETE FROM ProjectListItemDataModel; END;")))},
        {"view", Reason::ForeignStore, "view IssueImageDataModel",
         write(QStringLiteral("view.zip"), withStore(storeAfter(good.store, "DROP TABLE IssueImageDataModel; CREATE VIEW IssueImageDataModel AS "
                                                                           "SELECT issue_id AS image_id, issue_id, title AS location, NULL AS thumb_location, "
                                                                           "0 AS thumb_revision, created_at FROM IssueListItemDataModel;")))},
        {"another index", Reason::ForeignStore, "index IssueImageDataModel_issue",
         write(QStringLiteral("index.zip"), withStore(storeAfter(good.store, "DROP INDEX IssueImageDataModel_issue; "
                                                                            "CREATE INDEX IssueImageDataModel_issue ON IssueImageDataModel(location);")))},
        {"blob ids", Reason::ForeignStore, "project_id values that are not texts",
         write(QStringLiteral("blobs.zip"), withStore(storeAfter(good.store, "UPDATE ProjectListItemDataModel SET project_id = CAST(project_id AS BLOB); "
                                                                            "UPDATE IssueListItemDataModel SET project_id = CAST(project_id AS BLOB);")))},
        {"damaged settings", Reason::Damaged, "settings cannot be read", write(QStringLiteral("settings.zip"), with({{"Documents/database/settings.json", "not json"}}))},
        {"missing store", Reason::NotABackup, "No valid database backup", write(QStringLiteral("nostore.zip"), {{"Documents/images/photo-Z.jpeg", "p"}})},
        {"store elsewhere", Reason::NotABackup, "No valid database backup", write(QStringLiteral("elsewhere.zip"), {{"Other/database/Tarnwick.sqlite", good.store}, {"Documents/images/photo-Z.jpeg", "p"}})},
        {"newer schema", Reason::NewerVersion, "newer version", write(QStringLiteral("newer.zip"), withStore(storeAfter(good.store, "PRAGMA user_version = 99")))},
        {"empty archive", Reason::NotABackup, "no entries", write(QStringLiteral("empty.zip"), {})},
        {"not a zip", Reason::NotAnArchive, "Not a readable zip archive", bytesFile(QStringLiteral("garbage.zip"), QByteArray(5000, 'g'))},
        {"other extension", Reason::NotAnArchive, "Not a zip archive", bytesFile(QStringLiteral("good.txt"), goodBytes)},
        {"missing file", Reason::NotAnArchive, "No archive at", work.path() + QStringLiteral("/nowhere.zip")},
    };

    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    auto service = home.service();
    const auto before = home.snapshot();
    for (const Case &bad : cases) {
        SCOPED_TRACE(bad.what);
        const RestoreResult result = service->restoreBackup(bad.path);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().reason, bad.reason) << result.error().detail.toStdString();
        EXPECT_TRUE(result.error().detail.contains(QLatin1String(bad.detail))) << result.error().detail.toStdString();
        EXPECT_EQ(home.snapshot(), before);
        EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/plumbrook-evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(home.locations().temporary + QStringLiteral("/evil.txt")));
    EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project B")});
    EXPECT_EQ(home.companyName(), QStringLiteral("Company B"));

    // The same good archive goes in once nothing is wrong with it.
    EXPECT_TRUE(service->restoreBackup(good.path));
}

TEST_F(BackupRestore, refusesAnArchiveLargerThanTheFreeSpaceBeforeWritingAnything)
{
    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    auto service = home.service();
    QStringList probed;
    service->setFreeSpaceProbe([&probed](const QString &path) {
        probed.append(path);
        return qint64(1000);
    });
    const auto before = home.snapshot();
    const RestoreResult result = service->restoreBackup(good.path);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().reason, RestoreError::Reason::NoSpace);
    EXPECT_EQ(probed.size(), 1);
    EXPECT_EQ(home.snapshot(), before);
    EXPECT_TRUE(home.temporaryLeftovers().isEmpty());
}

TEST_F(BackupRestore, theLaunchCleanupAfterARestoreCleansAgainstTheRestoredStoreAndRemovesNoRestoredFile)
{
    struct Case
    {
        const char *name;
        /** Neither the store nor the folders carry a store identity, as an earlier version made them. */
        bool beforeIdentities;
    };
    for (const Case &c : {Case{"made by this version", false}, Case{"made before store identities", true}}) {
        SCOPED_TRACE(c.name);
        // A second project, with a photograph named as the app names them, that the user deletes after the restore.
        const QString deleted = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpeg");
        const QString deletedDrawing = deleted.chopped(5) + QStringLiteral(".annot");
        const QString archive = work.path() + QStringLiteral("/identity.zip");
        int sourceIdentity = 0;
        {
            BackupTestHome source;
            source.fill(QStringLiteral("A"));
            await(source.store()->perform([&deleted](StoreConnection &connection) {
                connection.execute("INSERT INTO ProjectListItemDataModel (project_id, title) VALUES ('P-B', 'Project B')");
                connection.execute("INSERT INTO IssueListItemDataModel (issue_id, project_id, title) VALUES ('I-B', 'P-B', 'Issue B')");
                connection.prepare("INSERT INTO IssueImageDataModel (image_id, issue_id, location, thumb_location) VALUES ('M-B', 'I-B', ?1, ?1)")
                    .bindAll(deleted)
                    .run();
            }));
            const QString documents = source.locations().documents;
            BackupTestHome::writeFile(documents + QStringLiteral("/images/") + deleted, "photo B");
            BackupTestHome::writeFile(documents + QStringLiteral("/thumb/") + deleted, "thumb B");
            BackupTestHome::writeFile(documents + QStringLiteral("/annotations/") + deletedDrawing, "drawing B");
            if (c.beforeIdentities) {
                await(source.store()->perform([](StoreConnection &connection) { connection.setApplicationId(0); }));
            } else {
                // Its launch cleanup has run: the folders say which store's files they hold.
                CleanupEnvironment environment;
                environment.documents = documents;
                environment.quarantine = source.locations().temporary + QStringLiteral("/quarantine");
                environment.ownHome = true;
                ASSERT_TRUE(await(ResourceCleanupWorkerImpl(source.store(), nullptr, environment).cleanupObsoleteResources()));
            }
            sourceIdentity = await(source.store()->perform([](StoreConnection &connection) { return connection.applicationId(); }));
            QFile::remove(archive);
            ASSERT_TRUE(QFile::copy(source.service()->generateBackup().value(), archive));
        }
        QStringList identities;
        for (const TestZipInfo &entry : readTestZip(archive)) {
            if (entry.name.endsWith(QLatin1String("/.plumbrook-store")))
                identities.append(entry.name);
        }
        EXPECT_EQ(identities.size(), c.beforeIdentities ? 0 : 3) << "the folders' identities travel with them";

        // The app's own home, where the cleanup looks.
        resetDocuments();
        QString error;
        auto store = PersistenceController::openStore(AppPaths::storeFile(), &error);
        ASSERT_TRUE(store) << error.toStdString();
        {
            BackupService service(store, BackupLocations::app(), KeyValueStore::standard(), BackupTestHome::notifications());
            ASSERT_TRUE(service.restoreBackup(archive));
        }
        EXPECT_EQ(await(store->perform([](StoreConnection &connection) { return connection.applicationId(); })), sourceIdentity);
        await(store->perform([](StoreConnection &connection) {
            connection.execute("DELETE FROM ProjectListItemDataModel WHERE project_id = 'P-B'");
        }));
        // The cleanup runs at the next launch: a store made at this launch is never trusted to know its files.
        store->shutdown();
        store = PersistenceController::openStore(AppPaths::storeFile(), &error);
        ASSERT_TRUE(store) << error.toStdString();
        // Aged, so that only the rows keep them.
        const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
        for (const QString &folder : {QStringLiteral("/images/"), QStringLiteral("/thumb/"), QStringLiteral("/annotations/")}) {
            for (const QString &name : QDir(AppPaths::documents() + folder).entryList(QDir::Files)) {
                QFile file(AppPaths::documents() + folder + name);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(file.setFileTime(dayAgo, QFileDevice::FileModificationTime));
            }
        }

        ResourceCleanupWorkerImpl cleanup(store, nullptr, CleanupEnvironment::of(FileUtility::shared()));
        const TaskResult<CleanupStatistics> statistics = await(cleanup.cleanupObsoleteResources());
        ASSERT_TRUE(statistics);
        EXPECT_EQ(statistics.value().deletedImages, 1);
        EXPECT_EQ(statistics.value().deletedThumbs, 1);
        EXPECT_EQ(statistics.value().deletedDrawings, 1);
        EXPECT_TRUE(statistics.value().foldersLeftAlone.isEmpty()) << statistics.value().foldersLeftAlone.join(QLatin1Char('\n')).toStdString();
        for (const QString &gone : {QStringLiteral("/images/") + deleted, QStringLiteral("/thumb/") + deleted, QStringLiteral("/annotations/") + deletedDrawing})
            EXPECT_FALSE(QFileInfo::exists(AppPaths::documents() + gone)) << gone.toStdString();
        for (const QString &kept : {QStringLiteral("/images/") + photoName(QStringLiteral("A")), QStringLiteral("/thumb/") + photoName(QStringLiteral("A")),
                                    QStringLiteral("/annotations/photo-A.annot"), QStringLiteral("/appImages/company_logo.png")})
            EXPECT_TRUE(QFileInfo::exists(AppPaths::documents() + kept)) << kept.toStdString();
        store->shutdown();
    }
}

// The zip library is a plugin loaded on first use; a second process finds none where it looks.
TEST(BackupWithoutZipEngine, aBackupAndARestoreFailWithTheLoadersReasonLoggedAndChangeNothing)
{
    const QString livePath = home() + QStringLiteral("/live");
    const QString picked = home() + QStringLiteral("/picked.zip");
    if (!isRerun()) {
        {
            BackupTestHome live(livePath);
            live.fill(QStringLiteral("Old"));
            const TaskResult<QString> made = live.service()->generateBackup();
            ASSERT_TRUE(made);
            ASSERT_TRUE(QFile::copy(made.value(), picked));
        }
        const QString noPlugins = home() + QStringLiteral("/no-plugins");
        ASSERT_TRUE(QDir().mkpath(noPlugins));
        const QByteArray pluginPath = qgetenv("PLUMBROOK_PLUGIN_PATH");
        qputenv("PLUMBROOK_PLUGIN_PATH", QFile::encodeName(noPlugins));
        const int status = rerunOnSameHome();
        qputenv("PLUMBROOK_PLUGIN_PATH", pluginPath);
        EXPECT_EQ(status, 0);
        return;
    }

    BackupTestHome live(livePath);
    auto service = live.service();
    const auto before = live.snapshot();
    const QByteArray earlierArchive = readAll(live.locations().archivePath());
    ASSERT_FALSE(earlierArchive.isEmpty());
    LogCapture log;

    const TaskResult<QString> backup = service->generateBackup();
    ASSERT_FALSE(backup);
    EXPECT_EQ(backup.error().message, QStringLiteral("The zip engine could not be loaded"));
    EXPECT_EQ(readAll(live.locations().archivePath()), earlierArchive);

    const RestoreResult restore = service->restoreBackup(picked);
    ASSERT_FALSE(restore);
    EXPECT_EQ(restore.error().reason, RestoreError::Reason::Failed);
    EXPECT_EQ(restore.error().detail, QStringLiteral("The zip engine could not be loaded"));

    EXPECT_TRUE(log.contains(QStringLiteral("Cannot load the plugin plumbrook_zip_engine")));
    EXPECT_EQ(live.snapshot(), before);
    EXPECT_TRUE(live.temporaryLeftovers().isEmpty());
}

} // namespace
} // namespace plumbrook::test
