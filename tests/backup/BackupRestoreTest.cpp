// Restoring archives: a round trip into a fresh home, and a corpus of bad archives that must
// leave the live data byte for byte as it was.
#include "BackupTestHome.h"
#include "TestSupport.h"
#include "TestZip.h"

#include "backup/BackupService.h"
#include "foundation/files/FileUtility.h"
#include "foundation/workers/ResourceCleanupWorker.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/paths/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QSignalSpy>

#include <sqlite3.h>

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
        else
            made.documents.insert(entry.name.mid(QStringLiteral("Documents/").size()), entry.data);
    }
    return made;
}

/** A store file whose user_version is `version`. */
QByteArray storeWithVersion(const QByteArray &store, int version)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/s.sqlite");
    BackupTestHome::writeFile(path, store);
    sqlite3 *handle = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &handle);
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version);
    sqlite3_exec(handle, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(handle);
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
    const TaskResult<void> restored = service->restoreBackup(good.path);
    ASSERT_TRUE(restored) << restored.error().messageOr(QString()).toStdString();

    EXPECT_EQ(fresh.projectTitles(), QStringList{QStringLiteral("Project A")});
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

TEST_F(BackupRestore, refusesEveryBadArchiveAndLeavesTheLiveDataByteIdentical)
{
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
        const char *reason;
        QString path;
    };
    auto with = [this](std::initializer_list<TestZipEntry> extra) {
        QList<TestZipEntry> entries = validEntries();
        entries.append(QList<TestZipEntry>(extra));
        return entries;
    };
    auto bytesFile = [this](const QString &name, const QByteArray &bytes) {
        const QString path = work.path() + QLatin1Char('/') + name;
        BackupTestHome::writeFile(path, bytes);
        return path;
    };
    const QByteArray zeros(8 * 1024 * 1024, '\0');
    const std::vector<Case> cases = {
        {"zip-slip", "relative or empty component", write(QStringLiteral("slip.zip"), with({{"Documents/../evil.txt", "evil"}}))},
        {"deep zip-slip", "relative or empty component", write(QStringLiteral("slip2.zip"), with({{"Documents/images/../../../evil.txt", "evil"}}))},
        {"absolute path", "absolute path", write(QStringLiteral("absolute.zip"), with({{"/tmp/plumbrook-evil.txt", "evil"}}))},
        {"backslashes", "backslash", write(QStringLiteral("backslash.zip"), with({{"Documents\\images\\evil.jpeg", "evil"}}))},
        {"symlink", "link or special file", write(QStringLiteral("link.zip"), with({{"Documents/images/link.jpeg", "/etc/passwd", true, 3u << 8 | 30, 0120777ul << 16}}))},
        {"duplicate names", "duplicate name", write(QStringLiteral("duplicate.zip"), with({{"Documents/images/photo-Z.jpeg", "again"}}))},
        {"file and folder of one name", "both a file and a folder", write(QStringLiteral("clash.zip"), with({{"Documents/images/photo-Z.jpeg/inner", "x"}}))},
        {"truncated", "Not a readable zip archive", bytesFile(QStringLiteral("truncated.zip"), truncated)},
        {"bad CRC", "CRC error", bytesFile(QStringLiteral("badcrc.zip"), badCrc)},
        {"size larger than declared", "CRC error", write(QStringLiteral("lying.zip"), with({{"Documents/images/big.jpeg", QByteArray(100000, 'b'), false, 0, 0, std::optional<quint64>(1000)}}))},
        {"zip bomb ratio", "ratio beyond 1000:1", write(QStringLiteral("bomb.zip"), with({{"Documents/images/bomb.jpeg", zeros, false, 0, 0, std::optional<quint64>(3ull << 30)}}))},
        {"corrupt store", "malformed", write(QStringLiteral("corrupt.zip"), {{"Documents/database/Tarnwick.sqlite", damagedStore}, {"Documents/images/photo-Z.jpeg", "p"}})},
        {"not a store", "not a database", write(QStringLiteral("notastore.zip"), {{"Documents/database/Tarnwick.sqlite", "hello"}, {"Documents/images/photo-Z.jpeg", "p"}})},
        {"missing store", "No valid database backup", write(QStringLiteral("nostore.zip"), {{"Documents/images/photo-Z.jpeg", "p"}})},
        {"store elsewhere", "No valid database backup", write(QStringLiteral("elsewhere.zip"), {{"Other/database/Tarnwick.sqlite", good.store}, {"Documents/images/photo-Z.jpeg", "p"}})},
        {"newer schema", "newer version", write(QStringLiteral("newer.zip"), {{"Documents/database/Tarnwick.sqlite", storeWithVersion(good.store, 99)}, {"Documents/images/photo-Z.jpeg", "p"}})},
        {"empty archive", "Not a readable zip archive", write(QStringLiteral("empty.zip"), {})},
        {"not a zip", "Not a readable zip archive", bytesFile(QStringLiteral("garbage.zip"), QByteArray(5000, 'g'))},
        {"other extension", "Not a zip archive", bytesFile(QStringLiteral("good.txt"), goodBytes)},
        {"missing file", "No archive at", work.path() + QStringLiteral("/nowhere.zip")},
    };

    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    auto service = home.service();
    const auto before = home.snapshot();
    for (const Case &bad : cases) {
        SCOPED_TRACE(bad.what);
        const TaskResult<void> result = service->restoreBackup(bad.path);
        EXPECT_FALSE(result);
        if (!result) {
            EXPECT_TRUE(result.error().messageOr(QString()).contains(QLatin1String(bad.reason)))
                << result.error().messageOr(QString()).toStdString();
        }
        EXPECT_EQ(home.snapshot(), before);
        EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/plumbrook-evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(home.locations().temporary + QStringLiteral("/evil.txt")));
    EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project B")});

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
    EXPECT_FALSE(service->restoreBackup(good.path));
    EXPECT_EQ(probed.size(), 1);
    EXPECT_EQ(home.snapshot(), before);
    EXPECT_TRUE(home.temporaryLeftovers().isEmpty());
}

TEST_F(BackupRestore, theLaunchCleanupAfterARestoreRemovesNoRestoredFile)
{
    // The app's own home, where the cleanup looks.
    resetDocuments();
    QString error;
    auto store = PersistenceController::openStore(AppPaths::storeFile(), &error);
    ASSERT_TRUE(store) << error.toStdString();
    {
        BackupService service(store, BackupLocations::app(), BackupTestHome::notifications());
        ASSERT_TRUE(service.restoreBackup(good.path));
    }
    // The cleanup runs at the next launch: a store made at this launch is never trusted to know its files.
    store->shutdown();
    store = PersistenceController::openStore(AppPaths::storeFile(), &error);
    ASSERT_TRUE(store) << error.toStdString();
    // Aged, so that only the rows keep them; one file no row names.
    const QString orphan = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpeg");
    BackupTestHome::writeFile(AppPaths::documents() + QStringLiteral("/images/") + orphan, "orphan");
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QString &folder : {QStringLiteral("/images/"), QStringLiteral("/thumb/")}) {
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
    EXPECT_EQ(statistics.value().deletedThumbs, 0);
    EXPECT_FALSE(QFileInfo::exists(AppPaths::documents() + QStringLiteral("/images/") + orphan));
    EXPECT_TRUE(QFileInfo::exists(AppPaths::documents() + QStringLiteral("/images/") + photoName(QStringLiteral("A"))));
    EXPECT_TRUE(QFileInfo::exists(AppPaths::documents() + QStringLiteral("/thumb/") + photoName(QStringLiteral("A"))));
    store->shutdown();
}

} // namespace
} // namespace plumbrook::test
