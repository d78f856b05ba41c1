// Restoring archives: a round trip into a fresh home, and a corpus of bad archives that must
// leave the live data byte for byte as it was.
#include "BackupTestHome.h"
#include "FileCallLog.h"
#include "TestSupport.h"
#include "TestZip.h"
#include "../foundation/StoreConditions.h"

#include "backup/BackupService.h"
#include "backup/BackupSettings.h"
#include "foundation/files/FileUtility.h"
#include "foundation/repositories/SettingRepository.h"
#include "foundation/store/PersistenceController.h"
#include "foundation/store/ProjectListDataSourceImpl.h"
#include "foundation/settings/Preference.h"
#include "foundation/workers/ResourceCleanupWorker.h"
#include "platform/files/WholeFileLeftovers.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/paths/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <QtEndian>
#include <QSignalSpy>

#include <sqlite3.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace plumbrook::test {
namespace {

// Checks restoreBackup, and in a few tests generateBackup, of BackupService against temporary
// homes that BackupTestHome builds and fills. SetUp makes a fresh good archive for every test from
// a home filled with tag A. Most tests either restore that archive or write altered zips through
// writeTestZip and storeAfter, then read back rows, settings and files. A refusal is judged by
// comparing snapshot() before and after and by requiring that temporaryLeftovers() is empty. The
// helpers at the top build archives and stores; treeOf and storedSettings read results back. One
// test runs the process again without the zip plugin.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable or absent file yields an empty array, the same as an empty file, so tests that
    // must tell them apart use QFileInfo::exists instead.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** An archive made by a backup of a home filled with `tag`; also gives that home's store bytes. */
struct MadeArchive
{
    QString path;
    // The bytes of the archive's Tarnwick.sqlite entry; SetUp asserts they are not empty, so a
    // backup that wrote no store fails before any restore.
    QByteArray store;
    // Each entry outside Documents/database/ keyed by its path below Documents, e.g.
    // images/photo-A.jpeg; the round trip expects every key to be restored byte for byte except
    // those starting with a dot.
    QMap<QString, QByteArray> documents;
};

// Backs up a temporary home filled with `tag` and copies the archive to `into`, outside that home,
// then splits the copy's entries into the store and the documents.
MadeArchive makeArchive(const QString &tag, const QString &into)
{
    BackupTestHome source;
    source.fill(tag);
    // A hidden file at the top of Documents; if the backup takes it in, its key starts with a dot,
    // and such keys must never reach a restored home.
    BackupTestHome::writeFile(source.locations().documents + QStringLiteral("/.hidden-top"), "hidden");
    // value() assumes the backup succeeded; the fixture's assertion on the store bytes is what
    // catches a failure.
    const QString archive = source.service()->generateBackup().value();
    MadeArchive made;
    made.path = into;
    QFile::copy(archive, into);
    // The store is matched by suffix, wherever it lies; the database folder, settings record
    // included, is left out of `documents`, and mid() strips the 10-character Documents/ prefix.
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
    // The folder exists only for this call, and the result is read before it goes.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/s.sqlite");
    BackupTestHome::writeFile(path, store);
    sqlite3 *handle = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &handle);
    char *error = nullptr;
    const int rc = sqlite3_exec(handle, sql.constData(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases SQLite's buffer.
    const QByteArray message = error ? QByteArray(error) : QByteArray();
    sqlite3_free(error);
    sqlite3_close(handle);
    // A failing statement throws with SQLite's message rather than returning the store unchanged,
    // so a case whose SQL no longer applies cannot pass as a valid store.
    if (rc != SQLITE_OK)
        throw std::runtime_error(message.toStdString());
    // Read after sqlite3_close, so every change is in the file.
    return readAll(path);
}

/** A store of the schema `version` wrote, made by the app's own migration to that version, with one project. */
QByteArray storeOfSchema(int version, const QString &title)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/s.sqlite");
    sqlite3 *handle = nullptr;
    // SQLITE_OPEN_CREATE makes the empty file, at user_version 0, from which the migration starts.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot make a store");
    {
        // The inner block bounds the connection, which is gone before the file is read back.
        StoreConnection connection(handle);
        // Runs the app's migrations from 0 up to `version` and records that version, so the store
        // is shaped as that schema left it.
        PersistenceController::migrate(connection, 0, version);
        connection.setUserVersion(version);
        // The insert names only project_id, title and created_at, so it needs just those columns
        // at `version`; the id is P- plus the title.
        connection.prepare("INSERT INTO ProjectListItemDataModel (project_id, title, created_at) VALUES (?, ?, 0)")
            .bindAll(QStringLiteral("P-") + title, title)
            .run();
    }
    return readAll(path);
}

qint64 pragmaOf(ObjectStore &store, bool pageSize)
{
    return await(store.perform([pageSize](StoreConnection &connection) {
        Statement statement = pageSize ? connection.prepare("PRAGMA page_size") : connection.prepare("PRAGMA user_version");
        statement.step();
        return statement.integer(0);
    }));
}

// Each test gets a fresh working folder and a good archive made from a home filled with A, so
// Project A, Company A and photo-A are what a successful restore must show.
class BackupRestore : public ::testing::Test
{
protected:
    // Runs before each test; the assertion stops a test whose backup made no store before it
    // restores anything.
    void SetUp() override
    {
        good = makeArchive(QStringLiteral("A"), work.path() + QStringLiteral("/good.zip"));
        ASSERT_FALSE(good.store.isEmpty());
    }

    /** The store and a photograph entry, the rest of a valid archive. */
    QList<TestZipEntry> validEntries() const
    {
        // A store at the path the restore looks for, plus one photograph, and no settings record;
        // tests append to it, so a refusal comes from what they add, and restoring it alone leaves
        // the preferences as they were.
        return {
            {"Documents/database/Tarnwick.sqlite", good.store},
            {"Documents/images/photo-Z.jpeg", "a photograph"},
        };
    }

    // Writes `entries` as a zip named `name` in the working folder and returns its path.
    QString write(const QString &name, const QList<TestZipEntry> &entries)
    {
        const QString path = work.path() + QLatin1Char('/') + name;
        writeTestZip(path, entries);
        return path;
    }

    // Every archive a test writes lies here and goes with the fixture.
    QTemporaryDir work;
    MadeArchive good;
};

// A fresh home that holds a file of its own takes the good archive: rows, settings in both the
// live preferences and their file, every document byte for byte, and a notification that the store
// was replaced.
TEST_F(BackupRestore, aRoundTripIntoAFreshHomeBringsBackRowsAndEveryFile)
{
    BackupTestHome fresh;
    // The archive lacks this file, so it must survive: the restore replaces only what the archive
    // brings.
    BackupTestHome::writeFile(fresh.locations().documents + QStringLiteral("/only-here.txt"), "mine");
    QSignalSpy announced(&BackupTestHome::notifications(), &NotificationCenter::posted);
    // One second back, so that a coarse file-time resolution cannot make a file written during the
    // restore look older than the start.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);

    auto service = fresh.service();
    const RestoreResult restored = service->restoreBackup(good.path);
    ASSERT_TRUE(restored) << restored.error().detail.toStdString();

    EXPECT_EQ(fresh.projectTitles(), QStringList{QStringLiteral("Project A")});
    // The settings: in the live store that the screens read, and in its file.
    EXPECT_EQ(fresh.companyName(), QStringLiteral("Company A"));
    EXPECT_EQ(fresh.preferences().stringValue(StorageKeys::reportTemplateName), QStringLiteral("template-a"));
    // A KeyValueStore opened on the preferences file itself, so the value must have reached the
    // disk and not only the store in memory.
    EXPECT_EQ(KeyValueStore(fresh.locations().preferencesFile).stringValue(StorageKeys::reportTemplateName),
              QStringLiteral("template-a"));
    EXPECT_EQ(fresh.photographRows(), QStringList{photoName(QStringLiteral("A"))});
    for (auto it = good.documents.cbegin(); it != good.documents.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Keys starting with a dot, the hidden top-level file among them, must not appear in the
        // restored home.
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
    // The store and settings the archive's database folder carries go to their own places, so no
    // database folder may appear under Documents.
    EXPECT_FALSE(QFileInfo::exists(fresh.locations().documents + QStringLiteral("/database")));
    // A success must leave no temporary file behind either.
    EXPECT_TRUE(fresh.temporaryLeftovers().isEmpty()) << fresh.temporaryLeftovers().join(u',').toStdString();

    // The notification can arrive after restoreBackup returns, so the spy is polled rather than
    // read once.
    ASSERT_TRUE(waitUntil([&] { return !announced.isEmpty(); }));
    // The first argument of the first signal posted is the notification's name.
    EXPECT_EQ(announced.first().first().toString(), QString(Notifications::persistentStoreReplaced));
}

// The journal is renamed into place twice, once as swapping and once as committed; every rename of
// an unpacked folder into Documents, and a sync of Documents, must come before the second, so the
// commit is never ahead of the files on disk.
TEST_F(BackupRestore, theRestoredFilesAreOnTheDiskBeforeTheJournalSaysTheSwapIsDone)
{
    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    // The logged calls name paths relative to the home, which is the form the strings below are
    // matched in.
    FileCallLog log(home.path());
    ASSERT_TRUE(home.service()->restoreBackup(good.path));
    const QStringList calls = log.calls();
    const QString journal = QDir(home.path()).relativeFilePath(home.locations().journalFile);
    // The random suffix of the temporary name shows as XXXXXX, so one string matches both writes
    // of the journal.
    const QString journalWritten = QStringLiteral("rename .plumbrook-write.%1.XXXXXX %1").arg(journal);
    ASSERT_EQ(calls.count(journalWritten), 2) << asLines(calls); // swapping, then committed
    // The second write, the commit.
    const qsizetype committed = calls.lastIndexOf(journalWritten);
    // The folders the archive brought, unpacked unsynced, then moved into Documents.
    static const QRegularExpression movedIn(QStringLiteral("^rename \\S+ Documents/\\w+$"));
    // Ends at the index of the last rename of anything into a single-word folder directly under
    // Documents, e.g. "rename tmp/x Documents/images"; it stays -1 if none matched.
    qsizetype lastMovedIn = -1;
    for (qsizetype i = 0; i < calls.size(); ++i)
        lastMovedIn = movedIn.match(calls[i]).hasMatch() ? i : lastMovedIn;
    ASSERT_GE(lastMovedIn, 0) << asLines(calls);
    // lastIndexOf gives -1 when no sync was logged, which fails the next comparison, because
    // lastMovedIn is at least 0 by then.
    const qsizetype synced = calls.lastIndexOf(QStringLiteral("syncfs Documents"));
    EXPECT_LT(lastMovedIn, synced) << asLines(calls);
    EXPECT_LT(synced, committed) << asLines(calls);
}

// An archive that carries settings replaces the user's choices, removing keys it lacks, but leaves
// keys that are not choices; an archive with no settings record leaves the preferences exactly as
// they were.
TEST_F(BackupRestore, theArchivesSettingsReplaceTheUsersAndAnArchiveWithoutThemKeepsThem)
{
    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    // The archive's home never set this colour, so the restore must remove it.
    home.preferences().set(StorageKeys::strokeColor, QStringLiteral("FF0000FF"));
    home.preferences().set(StorageKeys::userSharedPdf, true);
    // A key the backup's home never set is removed: the user there had the default.
    ASSERT_TRUE(home.service()->restoreBackup(good.path));
    EXPECT_EQ(home.companyName(), QStringLiteral("Company A"));
    EXPECT_FALSE(home.preferences().stringValue(StorageKeys::strokeColor));
    // Not a choice of the user's: it stays.
    EXPECT_EQ(home.preferences().boolValue(StorageKeys::userSharedPdf), true);

    // A choice made after the first restore, which the second restore, carrying no settings, must
    // keep.
    home.preferences().set(StorageKeys::reportTemplateName, QStringLiteral("compact"));
    const QString withoutSettings = write(QStringLiteral("no-settings.zip"), validEntries());
    // Only the preferences part of the snapshot is compared, because this restore replaces the
    // store again.
    const auto settingsBefore = home.snapshot().value(QStringLiteral("<preferences>"));
    ASSERT_TRUE(home.service()->restoreBackup(withoutSettings));
    EXPECT_EQ(home.companyName(), QStringLiteral("Company A"));
    EXPECT_EQ(home.preferences().stringValue(StorageKeys::reportTemplateName), QStringLiteral("compact"));
    EXPECT_EQ(home.snapshot().value(QStringLiteral("<preferences>")), settingsBefore);
}

// The good archive is unpacked with unzip and zipped again by each tool in rezipTools that has no
// refusal reason; unzip must accept the result, and the result must restore into a home filled
// with B with every document intact.
TEST_F(BackupRestore, theBackupZippedAgainByInfoZip7ZipOrPythonRestores)
{
    // The backup's tree, as another tool sees it once unpacked.
    const QString unpacked = work.path() + QStringLiteral("/unpacked");
    // runTool returns an empty string on success and otherwise the tool's complaint, which the
    // failed assertion prints.
    ASSERT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), good.path, QStringLiteral("-d"), unpacked}, work.path()), QString());
    for (const RezipTool &tool : rezipTools()) {
        // Tools whose archives must be refused are checked by the next test.
        if (tool.refused)
            continue;
        SCOPED_TRACE(tool.what);
        const QString archive = work.path() + QLatin1Char('/') + QLatin1String(tool.what) + QStringLiteral(".zip");
        ASSERT_EQ(rezip(tool, unpacked, archive), QString());
        // Other readers take it whole.
        ASSERT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-tqq"), archive}, work.path()), QString());

        BackupTestHome home;
        home.fill(QStringLiteral("B"));
        const RestoreResult restored = home.service()->restoreBackup(archive);
        EXPECT_TRUE(restored) << restored.error().detail.toStdString();
        // A failed restore is reported once; checking its rows would only add failures.
        if (!restored)
            continue;
        EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project A")});
        EXPECT_EQ(home.companyName(), QStringLiteral("Company A"));
        for (auto it = good.documents.cbegin(); it != good.documents.cend(); ++it) {
            if (!it.key().startsWith(QLatin1Char('.'))) {
                EXPECT_EQ(readAll(home.locations().documents + QLatin1Char('/') + it.key()), it.value()) << it.key().toStdString();
            }
        }
    }
}

// Each tool that names a refusal reason writes the tree again; the restore must fail with that
// reason and its fixed text, with the snapshot unchanged and no leftovers.
TEST_F(BackupRestore, aBackupZippedAgainWithAnotherMethodOrAPasswordSaysSoAndChangesNothing)
{
    const QString unpacked = work.path() + QStringLiteral("/unpacked");
    ASSERT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), good.path, QStringLiteral("-d"), unpacked}, work.path()), QString());
    const QString archive = work.path() + QStringLiteral("/again.zip");
    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    auto service = home.service();
    // One snapshot serves every tool, since no refusal may change anything.
    const auto before = home.snapshot();
    for (const RezipTool &tool : rezipTools()) {
        if (!tool.refused)
            continue;
        SCOPED_TRACE(tool.what);
        // The path is reused, so the previous tool's archive is removed first and each tool starts
        // from no archive.
        QFile::remove(archive);
        ASSERT_EQ(rezip(tool, unpacked, archive), QString());
        const RestoreResult result = service->restoreBackup(archive);
        ASSERT_FALSE(result);
        // `refused` is an optional reason, set for the tools this loop keeps.
        EXPECT_EQ(result.error().reason, *tool.refused) << result.error().detail.toStdString();
        EXPECT_EQ(result.error().reasonText(), *tool.refused == RestoreError::Reason::Encrypted
                                                   ? QStringLiteral("The archive is encrypted.")
                                                   : QStringLiteral("The archive uses a compression method Plumbrook cannot read."));
        EXPECT_EQ(home.snapshot(), before);
        EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
    }
}

// The home's appImages holds an extra file; afterwards the folder holds only what the archive had,
// so a folder the archive brings replaces the home's folder rather than merging with it.
TEST_F(BackupRestore, replacesTheItemsTheArchiveHasWhole)
{
    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    BackupTestHome::writeFile(home.locations().documents + QStringLiteral("/appImages/extra.png"), "extra");
    ASSERT_TRUE(home.service()->restoreBackup(good.path));
    EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project A")});
    // Only the A files remain; the B home's photograph and extra.png are gone.
    EXPECT_EQ(home.documentFiles(), (QStringList{
                                        QStringLiteral("annotations/photo-A.annot"),
                                        QStringLiteral("appImages/company_logo.png"),
                                        QStringLiteral("appImages/user_signature.png"),
                                        QStringLiteral("images/photo-A.jpeg"),
                                        QStringLiteral("thumb/photo-A.jpeg"),
                                    }));
}

// copyPickedArchive accepts an upper-case .ZIP and returns a distinct copy on each call, even of
// the same file; the loop runs twice so that a second round of picks, after a restore and the
// removals, behaves the same.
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
        // Only the first copy is restored; both are removed, after which no leftovers may remain.
        EXPECT_TRUE(service->restoreBackup(first.value()));
        service->removePickedCopy(first.value());
        service->removePickedCopy(again.value());
        EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
    }
    EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project A")});
    // A source that does not exist fails the copy.
    EXPECT_FALSE(service->copyPickedArchive(work.path() + QStringLiteral("/missing.zip")));
}

// Builds one archive for each way an archive can be bad and restores them in turn, in the order
// listed, through one service into one home filled with B; each must give its reason, a detail
// containing the given words, an unchanged snapshot and no leftovers.
TEST_F(BackupRestore, refusesEveryBadArchiveWithItsReasonAndLeavesTheLiveDataByteIdentical)
{
    using Reason = RestoreError::Reason;
    // A copy of the good store that has 12 bytes overwritten from offset 4096, the start of the
    // second page when pages are 4096 bytes.
    QByteArray damagedStore = good.store;
    // The second page's header: not a b-tree page any more.
    ASSERT_GT(damagedStore.size(), 3 * 4096);
    // The size assertion requires more than three pages, so offset 4096 lies well inside the file.
    for (int i = 4096; i < 4096 + 12; ++i)
        damagedStore[i] = char(0xA5);
    QByteArray goodBytes = readAll(good.path);
    // The first 60 percent of the good archive's bytes; a zip keeps its central directory at the
    // end, so the cut removes it.
    QByteArray truncated = goodBytes.left(goodBytes.size() * 6 / 10);
    // A stored entry whose data no longer matches its CRC.
    QList<TestZipEntry> crcEntries = validEntries();
    // Stored, the marker's bytes lie in the archive as written, which is what lets indexOf find
    // them.
    crcEntries.append({"Documents/images/marked.jpeg", "MARKER-0123456789", true});
    const QString crcPath = write(QStringLiteral("crc.zip"), crcEntries);
    QByteArray badCrc = readAll(crcPath);
    // indexOf gives -1 when the marker is absent, and the assertion after it stops the test before
    // a write at a wrong offset.
    const qsizetype marker = badCrc.indexOf("MARKER-0123456789");
    ASSERT_GT(marker, 0);
    // Offset 8 of MARKER-0123456789 is the digit 1; changing it to X alters the data but not the
    // CRC recorded when the entry was written.
    badCrc[marker + 8] = 'X';

    // One refusal: its label for SCOPED_TRACE, the expected reason, words the detail must contain,
    // and the archive's path.
    struct Case
    {
        const char *what;
        Reason reason;
        const char *detail;
        QString path;
    };
    // The valid entries followed by `extra`, so each such case still has a store and a photograph
    // and fails only for what it adds.
    auto with = [this](QList<TestZipEntry> extra) {
        QList<TestZipEntry> entries = validEntries();
        entries.append(extra);
        return entries;
    };
    // Archives that differ from a valid one only in the store bytes.
    auto withStore = [this](const QByteArray &store) {
        return QList<TestZipEntry>{{"Documents/database/Tarnwick.sqlite", store}, {"Documents/images/photo-Z.jpeg", "p"}};
    };
    // Writes raw bytes, not a zip, for damage made outside writeTestZip.
    auto bytesFile = [this](const QString &name, const QByteArray &bytes) {
        const QString path = work.path() + QLatin1Char('/') + name;
        BackupTestHome::writeFile(path, bytes);
        return path;
    };
    // 8 MiB of zeros for the ratio bomb, which declares 3 GiB for them through the same optional
    // field the larger-than-declared case uses.
    const QByteArray zeros(8 * 1024 * 1024, '\0');

    // 300 records over one stream of 23 MB of zeros (about 23 KB deflated).
    QList<TestZipEntry> shared = with({{"Documents/images/bomb-0.jpeg", QByteArray(23 * 1024 * 1024, '\0')}});
    // bomb-0 sits at index 2, after the two valid entries, and the 299 entries below point at its
    // data through sharesDataOf = 2: 300 × 23 MiB, about 6900 MiB, from one stream.
    for (int i = 1; i < 300; ++i) {
        TestZipEntry again("Documents/images/bomb-" + QByteArray::number(i) + ".jpeg", QByteArray());
        again.sharesDataOf = 2;
        shared.append(again);
    }
    // A whole entry, local header and data, inside another's stored data.
    TestZipEntry inner("Documents/images/inner.jpeg", QByteArray(5000, 'i'));
    // The outer entry is stored (third field true), so the inner entry's header and data lie
    // inside its bytes as written.
    inner.insidePrevious = true;
    const QList<TestZipEntry> overlapping = with({{"Documents/images/outer.jpeg", QByteArray(5000, 'o'), true}, inner});
    // Half the compressed size it has: the stream does not end within it.
    QByteArray noise;
    // Concatenated numbers i × 7919 mod 104729, at least 200000 bytes: text varied enough that its
    // deflate stream is long, so half of it stops well short of the stream's end.
    for (int i = 0; noise.size() < 200000; ++i)
        noise += QByteArray::number(qint64(i) * 7919 % 104729);
    TestZipEntry understated("Documents/images/under.jpeg", noise);
    understated.declaredCompressedSize = quint64(rawDeflate(noise, Z_DEFAULT_COMPRESSION).size() / 2);
    // 1030 to 1, declared ten times larger and padded, so that it looks 103 to 1.
    const QByteArray thirtyMegabytes(30 * 1024 * 1024, '\0');
    TestZipEntry overstated("Documents/images/over.jpeg", thirtyMegabytes);
    const qsizetype real = rawDeflate(thirtyMegabytes, Z_DEFAULT_COMPRESSION).size();
    // With r the real deflated size, declaring 10r and padding 9r after the r real bytes makes the
    // declared span exist in the file: 30 MiB over 10r reads as about 103:1, within the 1000:1
    // check, but the stream ends after r bytes.
    overstated.declaredCompressedSize = quint64(real) * 10;
    overstated.padding = QByteArray(real * 9, 'x');
    // Entries of exactly 1 MiB of zeros, each under any per-entry floor.
    QList<TestZipEntry> mebibytes = validEntries();
    // A thousand such entries total about 1000 MiB, so the 1000:1 ratio is crossed across the
    // archive though no single entry is large.
    const QByteArray mebibyte(1024 * 1024, '\0');
    for (int i = 0; i < 1000; ++i)
        mebibytes.append({"Documents/images/mib-" + QByteArray::number(i) + ".jpeg", mebibyte});

    TestZipEntry localLie("Documents/images/local.jpeg", "its local header says another CRC");
    // localCrc sets the CRC in the local header alone, so the two headers of one entry disagree.
    localLie.localCrc = 0x12345678;
    // No tool here writes Deflate64; the number is what tells it.
    TestZipEntry deflate64("Documents/images/deflate64.jpeg", "as Windows' own zip writes large files");
    deflate64.method = 9;
    // From 16 bytes, each pass adds 201, a slash and 200 d's, until at least 4200: 21 passes give
    // 4237 bytes, 4244 with /x.jpeg, while no component exceeds 200, so only the whole path is too
    // long.
    QByteArray deepName = "Documents/images";
    while (deepName.size() < 4200)
        deepName += '/' + QByteArray(200, 'd');

    // The details are matched as substrings. The long name is 251 n's plus .jpeg, 256 bytes; the
    // large settings are {} followed by 5 MiB of spaces, stored. The symlink case's numeric fields
    // mark the entry as its label says, and the store cases change good.store only through
    // storeAfter.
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
        {"local header disagrees", Reason::Damaged, "local header disagrees", write(QStringLiteral("local.zip"), with({localLie}))},
        {"Deflate64", Reason::UnsupportedMethod, "compression method 9", write(QStringLiteral("deflate64.zip"), with({deflate64}))},
        {"a name of 256 bytes", Reason::LongNames, "longer than 255 bytes",
         write(QStringLiteral("long-name.zip"), with({{"Documents/images/" + QByteArray(251, 'n') + ".jpeg", "long"}}))},
        {"a path longer than the system takes", Reason::LongNames, "path too long", write(QStringLiteral("long-path.zip"), with({{deepName + "/x.jpeg", "deep"}}))},
        {"settings larger than the app writes", Reason::SettingsTooLarge, "settings are too large",
         write(QStringLiteral("large-settings.zip"), with({{"Documents/database/settings.json", "{}" + QByteArray(5 * 1024 * 1024, ' '), true}}))},
        {"shared-stream bomb", Reason::Oversized, "share or overlap", write(QStringLiteral("shared.zip"), shared)},
        {"overlapping entries", Reason::Oversized, "share or overlap", write(QStringLiteral("overlap.zip"), overlapping)},
        {"ratio bomb", Reason::Oversized, "beyond 1000:1", write(QStringLiteral("bomb.zip"), with({{"Documents/images/bomb.jpeg", zeros, false, 0, 0, std::optional<quint64>(3ull << 30)}}))},
        {"entries of exactly 1 MiB", Reason::Oversized, "beyond 1000:1", write(QStringLiteral("mebibytes.zip"), mebibytes)},
        {"corrupt store", Reason::DamagedStore, "malformed", write(QStringLiteral("corrupt.zip"), withStore(damagedStore))},
        {"not a store", Reason::DamagedStore, "not a database", write(QStringLiteral("notastore.zip"), withStore("hello"))},
        {"trigger", Reason::ForeignStore, "trigger wipe",
         write(QStringLiteral("trigger.zip"), withStore(storeAfter(good.store, "CREATE TRIGGER wipe AFTER INSERT ON IssueImageDataModel "
                                                                              "BEGIN DELETE FROM ProjectListItemDataModel; END;")))},
        {"view", Reason::ForeignStore, "view IssueImageDataModel",
         write(QStringLiteral("view.zip"), withStore(storeAfter(good.store, "DROP TABLE IssueImageDataModel; CREATE VIEW IssueImageDataModel AS "
                                                                           "SELECT issue_id AS image_id, issue_id, title AS location, NULL AS thumb_location, "
                                                                           "0 AS thumb_revision, created_at FROM IssueListItemDataModel;")))},
        {"a store lacking a table", Reason::UnknownStore, "lacks the table IssueImageDataModel",
         write(QStringLiteral("lacking.zip"), withStore(storeAfter(good.store, "DROP TABLE IssueImageDataModel;")))},
        {"a table lacking a column", Reason::UnknownStore, "lacks the column client of the table ProjectListItemDataModel",
         write(QStringLiteral("other-table.zip"), withStore(storeAfter(good.store, "ALTER TABLE ProjectListItemDataModel DROP COLUMN client;")))},
        {"blob ids", Reason::DamagedStore, "project_id values that are not texts",
         write(QStringLiteral("blobs.zip"), withStore(storeAfter(good.store, "UPDATE ProjectListItemDataModel SET project_id = CAST(project_id AS BLOB); "
                                                                            "UPDATE IssueListItemDataModel SET project_id = CAST(project_id AS BLOB);")))},
        {"damaged settings", Reason::Damaged, "settings cannot be read", write(QStringLiteral("settings.zip"), with({{"Documents/database/settings.json", "not json"}}))},
        {"a settings entry that does not decode", Reason::Damaged, "settings cannot be read: app_settings",
         write(QStringLiteral("settings-entry.zip"), with({{"Documents/database/settings.json", R"({"app_settings": {"type": "data", "value": "!!!notbase64"}})"}}))},
        {"a settings entry of a kind the app never wrote", Reason::Damaged, "settings cannot be read: strokeWidthKey",
         write(QStringLiteral("settings-kind.zip"), with({{"Documents/database/settings.json", R"({"strokeWidthKey": {"type": "bool", "value": true}})"}}))},
        {"missing store", Reason::NotABackup, "No valid database backup", write(QStringLiteral("nostore.zip"), {{"Documents/images/photo-Z.jpeg", "p"}})},
        {"store elsewhere", Reason::NotABackup, "No valid database backup", write(QStringLiteral("elsewhere.zip"), {{"Other/database/Tarnwick.sqlite", good.store}, {"Documents/images/photo-Z.jpeg", "p"}})},
        {"newer schema", Reason::NewerVersion, "newer version", write(QStringLiteral("newer.zip"), withStore(storeAfter(good.store, "PRAGMA user_version = 99")))},
        {"empty archive", Reason::NotABackup, "no entries", write(QStringLiteral("empty.zip"), {})},
        {"not a zip", Reason::NotAnArchive, "Not a readable zip archive", bytesFile(QStringLiteral("garbage.zip"), QByteArray(5000, 'g'))},
        {"other extension", Reason::NotAnArchive, "Not a zip archive", bytesFile(QStringLiteral("good.txt"), goodBytes)},
        {"missing file", Reason::NotAnArchive, "No archive at", work.path() + QStringLiteral("/nowhere.zip")},
    };

    // One home and one service take every case, so a refusal that left state behind would break
    // the cases after it.
    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    auto service = home.service();
    // Taken once: every case is compared with the home as filled.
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
    // An escaping path would have written evil.txt in one of these places: the absolute path, the
    // home beside Documents, or the temporary folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/plumbrook-evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(home.locations().temporary + QStringLiteral("/evil.txt")));
    EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project B")});
    EXPECT_EQ(home.companyName(), QStringLiteral("Company B"));

    // The same good archive goes in once nothing is wrong with it.
    EXPECT_TRUE(service->restoreBackup(good.path));
}

/** The settings record stored in `home`, as the screens read it. */
AppSettings storedSettings(BackupTestHome &home)
{
    // Reads the record through the app's repository over the home's preferences; with no record it
    // yields a default AppSettings, which a case expecting the written values then fails.
    return SettingRepositoryImpl(std::make_shared<LocalStorageImpl>(home.preferences())).getAppSettings().value_or(AppSettings());
}

// A saved AppSettings with every field away from its default is backed up, and its settings record
// is then edited case by case: a field of a wrong kind refuses the archive, while absent fields
// take their defaults and unknown keys are ignored.
TEST_F(BackupRestore, aSettingsRecordIsRestoredWholeOrRefusedNeverWithFieldsResetToTheirDefaults)
{
    // Every field away from its default, stored by the app's repository and carried by its backup.
    AppSettings written;
    written.projectGroupBy = ProjectGroupBy::week;
    written.projectSoryBy = ProjectSoryBy::projectDate;
    written.companyInfo = {QStringLiteral("Company S"), QStringLiteral("Auditor S"), QStringLiteral("company_logo.png"),
                           QStringLiteral("user_signature.png")};
    written.identifiers.issue = QStringLiteral("Defect");
    written.identifiers.issues = QStringLiteral("Defects");
    written.report.imageSize = 300;
    QList<TestZipEntry> entries;
    QByteArray carried;
    {
        BackupTestHome source;
        source.fill(QStringLiteral("S"));
        // Saved through the repository, so the record has the form the app writes.
        ASSERT_TRUE(SettingRepositoryImpl(std::make_shared<LocalStorageImpl>(source.preferences())).saveAppSettings(written));
        // The backup's settings file is held apart in `carried` and every other entry is kept, so
        // each case's archive differs from the others only in its settings.
        for (const TestZipInfo &entry : readTestZip(source.service()->generateBackup().value())) {
            if (entry.name.endsWith(QLatin1String("/") + QLatin1String(BackupSettings::fileName)))
                carried = entry.data;
            else
                entries.append({entry.name.toUtf8(), entry.data});
        }
    }
    ASSERT_FALSE(carried.isEmpty());
    // The archive again, its settings record changed by `alter`.
    const auto withRecord = [&](const char *name, const std::function<void(nlohmann::json &)> &alter) {
        // Decodes the carried file into its key-value map; value() assumes it parses, as the
        // backup wrote it.
        QHash<QString, KeyValueStore::Value> values = KeyValueStore::fromJson(carried).value();
        // app_settings is held as bytes of JSON; std::get throws if the value is of another kind.
        nlohmann::json record = nlohmann::json::parse(std::get<QByteArray>(values.value(StorageKeys::appSettings)).toStdString());
        alter(record);
        // The altered record goes back into the map, which is then written as settings.json beside
        // the kept entries, in an archive named after the case.
        values.insert(StorageKeys::appSettings, QByteArray::fromStdString(record.dump()));
        QList<TestZipEntry> altered = entries;
        altered.append({"Documents/database/settings.json", KeyValueStore::toJson(values)});
        return write(QString::fromLatin1(name) + QStringLiteral(".zip"), altered);
    };
    // For the cases that drop report or auditor_name: the written record with only that part at
    // its default.
    AppSettings withoutReport = written;
    withoutReport.report = ReportSettings();
    AppSettings withoutAuditor = written;
    withoutAuditor.companyInfo.auditorName.reset();

    struct Case
    {
        const char *what;
        std::function<void(nlohmann::json &)> alter;
        /** None: refused. */
        std::optional<AppSettings> restored;
    };
    // Refused cases give no expected record; the rest give the record the repository must read
    // back.
    const std::vector<Case> cases = {
        // A field of a kind no version wrote.
        {"company-details-a-number", [](nlohmann::json &record) { record["companyInfo"] = 5; }, std::nullopt},
        {"company-name-a-number", [](nlohmann::json &record) { record["companyInfo"]["company_name"] = 123; }, std::nullopt},
        {"picture-size-a-text", [](nlohmann::json &record) { record["report"]["imageSize"] = "250"; }, std::nullopt},
        {"unknown-grouping", [](nlohmann::json &record) { record["projectGroupBy"] = "Fortnight"; }, std::nullopt},
        {"word-null", [](nlohmann::json &record) { record["identifiers"]["issue"] = nullptr; }, std::nullopt},
        // As the app wrote it; fields an earlier version did not write take their defaults; a
        // later version's keys are passed over.
        {"as-written", [](nlohmann::json &) {}, written},
        {"without-report", [](nlohmann::json &record) { record.erase("report"); }, withoutReport},
        {"without-auditor", [](nlohmann::json &record) { record["companyInfo"].erase("auditor_name"); }, withoutAuditor},
        {"later-keys", [](nlohmann::json &record) { record["theme"] = "dark"; record["report"]["columns"] = 2; }, written},
    };
    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    auto service = home.service();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = withRecord(c.what, c.alter);
        // Taken per case, because successful cases change the home.
        const auto before = home.snapshot();
        const RestoreResult result = service->restoreBackup(archive);
        if (!c.restored) {
            ASSERT_FALSE(result);
            // Every refusal here reads as damaged, whichever field is wrong.
            EXPECT_EQ(result.error().reasonText(), QStringLiteral("The archive is damaged or incomplete."));
            EXPECT_TRUE(result.error().detail.contains(QLatin1String("app_settings"))) << result.error().detail.toStdString();
            EXPECT_EQ(home.snapshot(), before);
            EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
        } else {
            ASSERT_TRUE(result) << result.error().detail.toStdString();
            // The whole record is compared, so any field reset to its default fails.
            EXPECT_EQ(storedSettings(home), *c.restored);
            // The rows come from the S home the archive was made from.
            EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project S")});
        }
    }
}

// While another holder keeps the store's write lock, the restore must stop with the in-use text
// and change nothing; once the lock is gone, the same archive restores.
TEST_F(BackupRestore, aStoreAnotherProgramHoldsSaysItIsInUseAndChangesNothing)
{
    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    // A 200 ms busy timeout keeps the wait for the lock short.
    setBusyTimeout(*home.store(), 200ms);
    auto service = home.service();
    const auto before = home.snapshot();
    {
        // The lock lasts to the end of this block.
        StoreWriteLock otherProgram(home.locations().storeFile);
        const RestoreResult result = service->restoreBackup(good.path);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().reasonText(), QStringLiteral("The store is in use by another program. Close it and try again."))
            << result.error().detail.toStdString();
        EXPECT_EQ(home.snapshot(), before);
        EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
    }
    // Once the other program lets go, the same archive goes in.
    const RestoreResult restored = service->restoreBackup(good.path);
    ASSERT_TRUE(restored) << restored.error().detail.toStdString();
    EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project A")});
}

/** Each file and folder below `folder` (links not followed), with a file's content. */
QMap<QString, QByteArray> treeOf(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    // Hidden and System take in dot files and entries for links; without FollowSymlinks the
    // iterator does not descend into linked folders, so a link looping back cannot make it run
    // forever.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // A folder maps to the marker <dir> and a file to its bytes, so two trees are equal only
        // with the same names, kinds and contents.
        tree.insert(QDir(folder).relativeFilePath(it.filePath()), it.fileInfo().isDir() ? QByteArray("<dir>") : readAll(it.filePath()));
    }
    return tree;
}

// The temporary folder, or its backup folder, is a link to a folder holding files with the names
// the app writes; an export or an import must change none of them and must leave a real folder in
// the link's place, closed to group and others.
TEST_F(BackupRestore, aLinkInPlaceOfTheTemporaryFolderOrItsFoldersIsReplacedAndWhatItPointsAtIsLeftAlone)
{
    struct Case
    {
        const char *what;
        /** The folder, relative to the home, that is a link to another folder. */
        QString linked;
        // True to import the good archive, false to export.
        bool restore;
    };
    const std::vector<Case> cases = {
        {"tmp, at an export", QStringLiteral("tmp"), false},
        {"tmp/backup, at an export", QStringLiteral("tmp/backup"), false},
        {"tmp, at an import", QStringLiteral("tmp"), true},
    };
    const QFile::Permissions othersAndGroup = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BackupTestHome home;
        home.fill(QStringLiteral("B"));
        // Where the link points: files of the names the app writes, and one a killed backup would leave.
        QTemporaryDir elsewhere;
        const QString killed = QFile::decodeName(temporaryNameFor("PlumbrookBackup.zip"));
        for (const QString &name : {QStringLiteral("PlumbrookBackup.zip"), killed, QStringLiteral("backup/PlumbrookBackup.zip"),
                                    QStringLiteral("backup/") + killed, QStringLiteral("previous.sqlite")})
            BackupTestHome::writeFile(elsewhere.filePath(name), "not the app's: " + name.toUtf8());
        const auto elsewhereBefore = treeOf(elsewhere.path());
        const QString link = home.path() + QLatin1Char('/') + c.linked;
        // The real folder goes first, since the link cannot be made over it.
        ASSERT_TRUE(QDir(link).removeRecursively());
        // mkpath makes the link's parent when absent and succeeds when it exists, so both shapes
        // of case pass.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QFile::link(elsewhere.path(), link));

        auto service = home.service();
        // What the swap writes (the live store's copy among it) stays in the state folder.
        bool wroteThrough = false;
        // Called at each step of the swap; any change in the tree behind the link at any step sets
        // the flag, and it stays set.
        service->setSwapHook([&](int) { wroteThrough = wroteThrough || treeOf(elsewhere.path()) != elsewhereBefore; });
        if (c.restore) {
            const TaskResult<QString> copy = service->copyPickedArchive(good.path);
            ASSERT_TRUE(copy);
            const RestoreResult restored = service->restoreBackup(copy.value());
            ASSERT_TRUE(restored) << restored.error().detail.toStdString();
            service->removePickedCopy(copy.value());
            EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project A")});
        } else {
            const TaskResult<QString> archive = service->generateBackup();
            ASSERT_TRUE(archive) << archive.error().messageOr(QString()).toStdString();
            EXPECT_EQ(archive.value(), home.locations().archivePath());
            EXPECT_FALSE(readTestZip(archive.value()).isEmpty());
        }
        EXPECT_FALSE(wroteThrough);
        EXPECT_EQ(treeOf(elsewhere.path()), elsewhereBefore);
        const QFileInfo made(link);
        // The link is gone: a real folder stands there, with no permission bits for group or
        // others.
        EXPECT_FALSE(made.isSymLink());
        EXPECT_TRUE(made.isDir());
        EXPECT_EQ(made.permissions() & othersAndGroup, QFile::Permissions());
    }
}

// Documents/images is a link to another disk, one photograph in it is itself a link, and two more
// links loop back; the archive must hold each file the rows name as a plain file and nothing under
// the looping links, and restores into a fresh home and into this home must write plain files,
// never through a link.
TEST_F(BackupRestore, photographsKeptThroughTheUsersLinksAreArchivedAsFilesAndComeBackWithTheirRows)
{
    BackupTestHome home;
    const QString documents = home.locations().documents;
    // The photographs on another disk: Documents/images a link to a folder there, before the first import.
    QTemporaryDir otherDisk;
    const QString photos = otherDisk.filePath(QStringLiteral("photos"));
    ASSERT_TRUE(QDir().mkpath(photos));
    ASSERT_TRUE(QFile::link(photos, documents + QStringLiteral("/images")));

    FileUtility files(documents, home.locations().temporary);
    // The data source writes photographs through `files`, as the app does, so they land in the
    // linked folder.
    ProjectListDataSourceImpl dataSource(home.store(), files);
    CreateProjectInfo project;
    project.title = QStringLiteral("Linked");
    const QString projectId = await(dataSource.createProject(project)).value();
    QStringList names;
    for (const Qt::GlobalColor color : {Qt::red, Qt::blue}) {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(color);
        // Each colour gives a distinct 60×40 image, added as an issue with its photograph;
        // location holds the file name the app chose.
        const TaskResult<IssueImageDataModel> added = await(dataSource.addIssueWithImage(projectId, image));
        ASSERT_TRUE(added) << added.error().messageOr(QString()).toStdString();
        const QString name = *added.value().location;
        names.append(name);
        // A thumbnail file, its row, and an empty drawing, so each photograph is named in all
        // three folders.
        BackupTestHome::writeFile(documents + QStringLiteral("/thumb/") + name, "thumbnail of " + name.toUtf8());
        ASSERT_TRUE(await(dataSource.updateThumbLocation(added.value().imageId, name)));
        ASSERT_TRUE(saveAnnotationFile(files, FileUtility::baseName(name), QByteArray("{\"shapes\":[]}")));
    }
    // Sorted to match photographRows in the checks below and to make names[1] independent of
    // creation order.
    names.sort();
    // A single photograph file moved on and linked back.
    const QString moved = otherDisk.filePath(QStringLiteral("moved.jpeg"));
    // The second photograph now lives outside photos and is reachable only through a file link
    // under its old name.
    ASSERT_TRUE(QFile::rename(photos + QLatin1Char('/') + names[1], moved));
    ASSERT_TRUE(QFile::link(moved, photos + QLatin1Char('/') + names[1]));
    // Links that, followed, would loop or take in the whole state folder.
    ASSERT_TRUE(QFile::link(documents, photos + QStringLiteral("/all-documents")));
    ASSERT_TRUE(QFile::link(home.path(), documents + QStringLiteral("/annotations/state")));

    QMap<QString, QByteArray> named; // what the rows name, read as the app reads it
    for (const QString &name : std::as_const(names)) {
        for (const QString &file : {QStringLiteral("images/") + name, QStringLiteral("thumb/") + name,
                                    QStringLiteral("annotations/") + FileUtility::baseName(name) + QStringLiteral(".annot")}) {
            // Read through the links, as the app reads them, so `named` holds the true bytes of
            // each file a row refers to.
            named.insert(file, readAll(documents + QLatin1Char('/') + file));
            ASSERT_FALSE(named.value(file).isEmpty()) << file.toStdString();
        }
    }
    const auto otherDiskBefore = treeOf(otherDisk.path());

    const TaskResult<QString> made = home.service()->generateBackup();
    ASSERT_TRUE(made) << made.error().messageOr(QString()).toStdString();
    const QString archive = work.path() + QStringLiteral("/linked.zip");
    ASSERT_TRUE(QFile::copy(made.value(), archive));
    QMap<QString, QByteArray> archived;
    for (const TestZipInfo &entry : readTestZip(archive)) {
        EXPECT_EQ(entry.externalAttributes, 0u) << entry.name.toStdString(); // a file, never a link
        archived.insert(entry.name, entry.data);
    }
    // Each file a row names is archived with the bytes read through the links.
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        EXPECT_EQ(archived.value(QStringLiteral("Documents/") + it.key()), it.value()) << it.key().toStdString();
    // Nothing under the looping links was taken in.
    for (const QString &name : archived.keys()) {
        EXPECT_FALSE(name.contains(QLatin1String("/all-documents/")) || name.contains(QLatin1String("/state/"))) << name.toStdString();
    }

    // Restored elsewhere, and over the home itself: each row with its file, written as a file.
    BackupTestHome fresh;
    // In this home images is still a link when the restore starts; the final tree check shows
    // nothing was written through it.
    for (BackupTestHome *target : {&fresh, &home}) {
        SCOPED_TRACE(target == &home ? "the same home" : "a fresh home");
        const RestoreResult restored = target->service()->restoreBackup(archive);
        ASSERT_TRUE(restored) << restored.error().detail.toStdString();
        EXPECT_EQ(target->photographRows(), names);
        for (auto it = named.cbegin(); it != named.cend(); ++it) {
            const QString path = target->locations().documents + QLatin1Char('/') + it.key();
            // A restored file must be a plain file even where the original was reached through a
            // link.
            EXPECT_FALSE(QFileInfo(path).isSymLink()) << it.key().toStdString();
            EXPECT_EQ(readAll(path), it.value()) << it.key().toStdString();
        }
    }
    // What the links point at is never written through.
    EXPECT_EQ(treeOf(otherDisk.path()), otherDiskBefore);
}

// Documents itself a link to another disk: the state folder is no longer on the way down, and a
// link in it to the state folder, to a folder holding it or into the app's working folder is
// still left out, as is a write not yet in place; the user's photographs are all archived.
TEST_F(BackupRestore, withDocumentsALinkTheBackupTakesInNeitherTheStateFolderNorItsWorkingFolder)
{
    // Documents itself moves to another disk and is linked back; links in it to the home, to the
    // folder above it and to the archive folder, plus a half-written file, must all stay out of
    // the archive, while every photograph row's file goes in.
    BackupTestHome home;
    home.fill(QStringLiteral("L"));
    const QString documents = home.locations().documents;
    QTemporaryDir otherDisk;
    const QString moved = otherDisk.filePath(QStringLiteral("Documents"));
    // QDir::rename moves the whole folder, and the link then takes its old name.
    ASSERT_TRUE(QDir().rename(documents, moved));
    ASSERT_TRUE(QFile::link(moved, documents));
    // An earlier archive in the archive folder, which thumb/archives below reaches, must not be
    // taken in.
    ASSERT_TRUE(QDir().mkpath(home.locations().archiveFolder()));
    BackupTestHome::writeFile(home.locations().archiveFolder() + QStringLiteral("/earlier.zip"), "an earlier archive");
    ASSERT_TRUE(QFile::link(home.path(), moved + QStringLiteral("/annotations/state")));
    ASSERT_TRUE(QFile::link(QFileInfo(home.path()).absolutePath(), moved + QStringLiteral("/annotations/above")));
    ASSERT_TRUE(QFile::link(home.locations().archiveFolder(), moved + QStringLiteral("/thumb/archives")));
    const QStringList rows = home.photographRows();
    ASSERT_FALSE(rows.isEmpty());
    // A file named .plumbrook-write.<photograph>.<suffix> beside a real photograph, as an
    // interrupted write leaves.
    BackupTestHome::writeFile(moved + QStringLiteral("/images/.plumbrook-write.") + rows.first() + QStringLiteral(".Ab12Cd"), "half");

    const TaskResult<QString> made = home.service()->generateBackup();
    ASSERT_TRUE(made) << made.error().messageOr(QString()).toStdString();
    QStringList entries;
    for (const TestZipInfo &entry : readTestZip(made.value()))
        entries.append(entry.name);
    // Every row's file is archived, though it is reached through the link.
    for (const QString &row : rows)
        EXPECT_TRUE(entries.contains(QStringLiteral("Documents/images/") + row)) << row.toStdString();
    for (const QString &name : std::as_const(entries)) {
        EXPECT_FALSE(name.contains(QLatin1String("/state/")) || name.contains(QLatin1String("/above/"))
                     || name.contains(QLatin1String("/archives/")) || name.contains(QLatin1String(".plumbrook-write.")))
            << name.toStdString();
    }
}

// A worker hook that throws bad_alloc on any images entry, with one thread and with four, must
// fail the restore as Failed with "The extraction stopped" and change nothing; once the hook is
// cleared, the same archive restores.
TEST_F(BackupRestore, aWorkerThatThrowsFailsTheRestoreAndChangesNothing)
{
    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    auto service = home.service();
    const auto before = home.snapshot();
    // As a worker out of memory while it unpacks the photograph, after the store and the settings.
    service->setWorkerHook([](const QString &entryName) {
        if (entryName.startsWith(QLatin1String("Documents/images/")))
            throw std::bad_alloc();
    });
    // With four threads the throw happens on one of several workers; the result must be the same
    // as with one.
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        service->setThreads(threads);
        const RestoreResult result = service->restoreBackup(good.path);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().reason, RestoreError::Reason::Failed);
        EXPECT_TRUE(result.error().detail.contains(QLatin1String("The extraction stopped"))) << result.error().detail.toStdString();
        EXPECT_EQ(home.snapshot(), before);
        EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
    }
    // An empty function clears the hook.
    service->setWorkerHook({});
    EXPECT_TRUE(service->restoreBackup(good.path));
    EXPECT_EQ(home.photographRows(), QStringList{photoName(QStringLiteral("A"))});
}

// For each schema version from 1 to the current one, a store made by the app's own migrations is
// restored; it must end at the current user_version and keep taking rows.
TEST_F(BackupRestore, aStoreOfEverySchemaTheAppHasShippedRestoresAtThisBuildsSchema)
{
    for (int version = 1; version <= PersistenceController::schemaVersion; ++version) {
        SCOPED_TRACE(version);
        const QString title = QStringLiteral("Made at schema %1").arg(version);
        const QString archive = write(QStringLiteral("schema-%1.zip").arg(version),
                                      {{"Documents/database/Tarnwick.sqlite", storeOfSchema(version, title)}, {"Documents/images/photo-Z.jpeg", "p"}});
        BackupTestHome home;
        home.fill(QStringLiteral("B"));
        const RestoreResult restored = home.service()->restoreBackup(archive);
        ASSERT_TRUE(restored) << restored.error().detail.toStdString();
        EXPECT_EQ(home.projectTitles(), QStringList{title});
        // false selects user_version.
        EXPECT_EQ(pragmaOf(*home.store(), false), PersistenceController::schemaVersion);
        // The app works on it: a new row goes in beside the restored one.
        home.fill(QStringLiteral("C"));
        // Filling with C writes through the app after the restore, showing the migrated store is
        // usable.
        EXPECT_EQ(home.projectTitles(), (QStringList{title, QStringLiteral("Project C")}));
    }
}

// Stores changed by ANALYZE, by a user's own index, or by the app's index redefined on other
// columns, and then backed up by the app, must still restore; unlike a table the app never makes,
// these are accepted.
TEST_F(BackupRestore, theBackupOfAStoreAfterSqlitesUpkeepOrWithAnIndexOfTheUsersRestores)
{
    struct Case
    {
        const char *name;
        const char *sql;
    };
    const Case cases[] = {
        {"ANALYZE", "ANALYZE"},
        {"an index of the user's", "CREATE INDEX mine ON IssueImageDataModel(location)"},
        {"the app's index made again on other columns",
         "DROP INDEX IssueImageDataModel_issue; CREATE INDEX IssueImageDataModel_issue ON IssueImageDataModel(location)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The user's own store, then SQLite's tool on it, then the app's backup of it.
        BackupTestHome source;
        source.fill(QStringLiteral("S"));
        // Closed so its file can be rewritten outside the app before the backup reads it.
        source.closeStore();
        // storeAfter throws when the SQL fails, e.g. if the app's index had another name, which
        // ASSERT_NO_THROW turns into a failure.
        ASSERT_NO_THROW(BackupTestHome::writeFile(source.locations().storeFile,
                                                  storeAfter(readAll(source.locations().storeFile), c.sql)));
        const auto archive = source.service()->generateBackup();
        ASSERT_TRUE(archive) << archive.error().messageOr(QString()).toStdString();

        BackupTestHome home;
        home.fill(QStringLiteral("B"));
        const RestoreResult restored = home.service()->restoreBackup(archive.value());
        ASSERT_TRUE(restored) << restored.error().detail.toStdString();
        EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project S")});
        EXPECT_EQ(home.photographRows(), QStringList{photoName(QStringLiteral("S"))});
        home.fill(QStringLiteral("C"));
        EXPECT_EQ(home.projectTitles(), (QStringList{QStringLiteral("Project C"), QStringLiteral("Project S")}));
    }
}

// The good store is rebuilt with 1024, 8192 and 65536-byte pages; each must restore, keep the live
// store's page size and take new rows.
TEST_F(BackupRestore, aStoreOfAnotherPageSizeRestoresInTheLiveStoresPages)
{
    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    const qint64 livePageSize = pragmaOf(*home.store(), true);
    for (const int pageSize : {1024, 8192, 65536}) {
        SCOPED_TRACE(pageSize);
        // SQLite changes the page size of an existing store only through VACUUM and not in WAL
        // mode, hence journal_mode = DELETE first.
        const QByteArray store = storeAfter(good.store, "PRAGMA journal_mode = DELETE; PRAGMA page_size = " + QByteArray::number(pageSize) + "; VACUUM;");
        // The header holds the page size as a big-endian 16-bit value at offset 16, where 65536,
        // too large for 16 bits, is written as 1.
        ASSERT_EQ(qFromBigEndian<quint16>(store.constData() + 16), quint16(pageSize == 65536 ? 1 : pageSize));
        const RestoreResult restored = home.service()->restoreBackup(write(QStringLiteral("pages.zip"), {{"Documents/database/Tarnwick.sqlite", store}}));
        ASSERT_TRUE(restored) << restored.error().detail.toStdString();
        EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project A")});
        // The restored rows are held in the live store's own pages, whatever page size the
        // archive's store used.
        EXPECT_EQ(pragmaOf(*home.store(), true), livePageSize);
        home.fill(QStringLiteral("C"));
        EXPECT_EQ(home.projectTitles(), (QStringList{QStringLiteral("Project A"), QStringLiteral("Project C")}));
    }
}

// A store with a table the app never makes, and its last page damaged, must be refused as foreign
// and not as damaged, showing that the schema is checked before the pages.
TEST_F(BackupRestore, aPlantedStoreIsRefusedForItsSchemaBeforeItsPagesAreChecked)
{
    // A table the app never makes, its pages damaged: the schema says enough.
    QByteArray store = storeAfter(good.store, "PRAGMA journal_mode = DELETE; CREATE TABLE planted (x TEXT); "
                                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                              "INSERT INTO planted SELECT printf('%0500d', i) FROM n;");
    // The page size from the header; the last page starts one page before the end of the file.
    const qint64 pageSize = qFromBigEndian<quint16>(store.constData() + 16);
    const qsizetype lastPage = store.size() - pageSize;
    // 64 bytes of the last page overwritten are enough for an integrity check to fail, so
    // ForeignStore shows that the refusal came from the schema first.
    for (qsizetype i = lastPage; i < lastPage + 64; ++i)
        store[i] = char(0xA5);
    const QString archive = write(QStringLiteral("planted.zip"), {{"Documents/database/Tarnwick.sqlite", store}});

    BackupTestHome home;
    home.fill(QStringLiteral("B"));
    const auto before = home.snapshot();
    const RestoreResult result = home.service()->restoreBackup(archive);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().reason, RestoreError::Reason::ForeignStore) << result.error().detail.toStdString();
    EXPECT_TRUE(result.error().detail.contains(QLatin1String("table planted"))) << result.error().detail.toStdString();
    EXPECT_EQ(home.snapshot(), before);
}

// A free-space probe that reports 1000 bytes, far below what the archive needs, must make the
// restore refuse with NoSpace after one probe and before anything is written.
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
    // Exactly one probe: the check is made once, up front.
    EXPECT_EQ(probed.size(), 1);
    EXPECT_EQ(home.snapshot(), before);
    EXPECT_TRUE(home.temporaryLeftovers().isEmpty());
}

// An archive holds a second project whose files the user deletes after restoring into the app's
// own home; the next launch's cleanup must remove exactly those three files and keep the rest,
// both when the folders carry store identities and when the archive predates them.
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
        // chopped(5) drops .jpeg, so the drawing shares the photograph's base name.
        const QString deletedDrawing = deleted.chopped(5) + QStringLiteral(".annot");
        const QString archive = work.path() + QStringLiteral("/identity.zip");
        int sourceIdentity = 0;
        {
            BackupTestHome source;
            source.fill(QStringLiteral("A"));
            await(source.store()->perform([&deleted](StoreConnection &connection) {
                // Project B, one issue, and an image row naming one file as both photograph and
                // thumbnail.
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
                // With the application id at 0 the store has no identity, as an earlier version
                // left it.
                await(source.store()->perform([](StoreConnection &connection) { connection.setApplicationId(0); }));
            } else {
                // Its launch cleanup has run: the folders say which store's files they hold.
                CleanupEnvironment environment;
                environment.documents = documents;
                environment.quarantine = source.locations().temporary + QStringLiteral("/quarantine");
                environment.ownHome = true;
                // Running the source's cleanup writes the identity files the backup then carries.
                ASSERT_TRUE(await(ResourceCleanupWorkerImpl(source.store(), nullptr, environment).cleanupObsoleteResources()));
            }
            // Kept to check that the restore brings this identity to the live store.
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
        // After resetDocuments, the store opens at the app's own path, because the launch cleanup
        // works on AppPaths, not on a test home.
        auto store = PersistenceController::openStore(AppPaths::storeFile(), &error);
        ASSERT_TRUE(store) << error.toStdString();
        {
            // A service on the app's own locations and standard preferences; its scope ends before
            // the deletion below.
            BackupService service(store, BackupLocations::app(), KeyValueStore::standard(), BackupTestHome::notifications());
            ASSERT_TRUE(service.restoreBackup(archive));
        }
        EXPECT_EQ(await(store->perform([](StoreConnection &connection) { return connection.applicationId(); })), sourceIdentity);
        await(store->perform([](StoreConnection &connection) {
            // After this, B's photograph, thumbnail and drawing are the files the counts below
            // expect the cleanup to remove.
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
                // setFileTime works on an open file, hence the open before it.
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(file.setFileTime(dayAgo, QFileDevice::FileModificationTime));
            }
        }

        // The environment comes from the app's shared FileUtility, so the cleanup sees the
        // Documents the restore wrote.
        ResourceCleanupWorkerImpl cleanup(store, nullptr, CleanupEnvironment::of(FileUtility::shared()));
        const TaskResult<CleanupStatistics> statistics = await(cleanup.cleanupObsoleteResources());
        ASSERT_TRUE(statistics);
        EXPECT_EQ(statistics.value().deletedImages, 1);
        EXPECT_EQ(statistics.value().deletedThumbs, 1);
        EXPECT_EQ(statistics.value().deletedDrawings, 1);
        // No folder was passed over, so the cleanup accepted every restored folder as belonging to
        // this store, with identity files and without them.
        EXPECT_TRUE(statistics.value().foldersLeftAlone.isEmpty()) << statistics.value().foldersLeftAlone.join(QLatin1Char('\n')).toStdString();
        for (const QString &gone : {QStringLiteral("/images/") + deleted, QStringLiteral("/thumb/") + deleted, QStringLiteral("/annotations/") + deletedDrawing})
            EXPECT_FALSE(QFileInfo::exists(AppPaths::documents() + gone)) << gone.toStdString();
        for (const QString &kept : {QStringLiteral("/images/") + photoName(QStringLiteral("A")), QStringLiteral("/thumb/") + photoName(QStringLiteral("A")),
                                    QStringLiteral("/annotations/photo-A.annot"), QStringLiteral("/appImages/company_logo.png")})
            EXPECT_TRUE(QFileInfo::exists(AppPaths::documents() + kept)) << kept.toStdString();
        // Shut down before the next case resets the home and opens the same file.
        store->shutdown();
    }
}

// The zip library is a plugin loaded on first use; a second process finds none where it looks.
TEST(BackupWithoutZipEngine, aBackupAndARestoreFailWithTheLoadersReasonLoggedAndChangeNothing)
{
    // Both runs use home(), so the second process finds the live home and the picked archive the
    // first one made.
    const QString livePath = home() + QStringLiteral("/live");
    const QString picked = home() + QStringLiteral("/picked.zip");
    // The first run prepares and relaunches; only the rerun, without the plugin, reaches the
    // checks below.
    if (!isRerun()) {
        {
            BackupTestHome live(livePath);
            live.fill(QStringLiteral("Old"));
            // This backup also leaves an archive at archivePath, which the rerun's failed backup
            // must not replace.
            const TaskResult<QString> made = live.service()->generateBackup();
            ASSERT_TRUE(made);
            ASSERT_TRUE(QFile::copy(made.value(), picked));
        }
        const QString noPlugins = home() + QStringLiteral("/no-plugins");
        ASSERT_TRUE(QDir().mkpath(noPlugins));
        const QByteArray pluginPath = qgetenv("PLUMBROOK_PLUGIN_PATH");
        // The rerun sees PLUMBROOK_PLUGIN_PATH pointing at an empty folder; the old value is put
        // back afterwards for the tests that follow.
        qputenv("PLUMBROOK_PLUGIN_PATH", QFile::encodeName(noPlugins));
        const int status = rerunOnSameHome();
        qputenv("PLUMBROOK_PLUGIN_PATH", pluginPath);
        // The rerun's exit status, which must be zero for this test to pass.
        EXPECT_EQ(status, 0);
        return;
    }

    BackupTestHome live(livePath);
    auto service = live.service();
    const auto before = live.snapshot();
    const QByteArray earlierArchive = readAll(live.locations().archivePath());
    ASSERT_FALSE(earlierArchive.isEmpty());
    // Captures the log from here on, where the loader's message is looked for.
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
