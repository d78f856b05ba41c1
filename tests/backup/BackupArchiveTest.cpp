// The archive a backup writes, and the store copy and restore underneath it.
#include "BackupTestHome.h"
#include "FileCallLog.h"
#include "TestSupport.h"
#include "TestZip.h"

#include "backup/RestoreSwap.h"
#include "backup/StoreCopy.h"
#include "backup/ZipArchiveReader.h"
#include "backup/ZipArchiveWriter.h"
#include "foundation/files/FileUtility.h"
#include "platform/files/WholeFileLeftovers.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <QUuid>

#include <zip.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace plumbrook::test {
namespace {

// Returns the whole file, or an empty array when the file cannot be opened, so a missing archive
// never equals earlier non-empty bytes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(BackupArchive, holdsEveryFileOfDocumentsTheStoreCopyAndTheSettingsDeflatedWithoutFolderEntries)
{
    BackupTestHome home;
    home.fill(QStringLiteral("A"));
    // Hidden files are archived; empty folders are not; the text compresses, so the level shows.
    const QByteArray text = QByteArray("The north wall has a crack above the window. ").repeated(400);
    BackupTestHome::writeFile(home.locations().documents + QStringLiteral("/images/.hidden"), text);
    // An empty folder tree, so the name list below shows that no folder entries are written.
    QDir().mkpath(home.locations().documents + QStringLiteral("/empty/inner"));
    // Taken before the backup, to show at the end that Documents was only read.
    const auto before = home.snapshot();

    QList<double> shares;
    // Every progress share reported is collected for the order checks below.
    const TaskResult<QString> archive = home.service()->generateBackup([&shares](double share) { shares.append(share); });
    ASSERT_TRUE(archive) << archive.error().messageOr(QString()).toStdString();
    EXPECT_EQ(archive.value(), home.locations().temporary + QStringLiteral("/backup/PlumbrookBackup.zip"));

    QStringList names;
    for (const TestZipInfo &entry : readTestZip(archive.value())) {
        SCOPED_TRACE(entry.name.toStdString());
        names.append(entry.name);
        // Each entry must be plainly deflated, with no encryption, a DOS host, zero external
        // attributes, no extra fields and no comment.
        EXPECT_EQ(entry.method, unsigned(Z_DEFLATED));
        EXPECT_FALSE(entry.encrypted);
        EXPECT_EQ(entry.hostSystem, ZIP_OPSYS_DOS);
        EXPECT_EQ(entry.externalAttributes, 0u);
        EXPECT_EQ(entry.extraFields, 0);
        EXPECT_EQ(entry.commentSize, 0u);
        // Deflating the stored data again at level 6 must give exactly the raw bytes the archive
        // holds.
        EXPECT_EQ(entry.rawData, rawDeflate(entry.data, 6)) << "not deflated at zlib's default level";
        if (entry.name == QLatin1String("Documents/images/.hidden")) {
            EXPECT_EQ(entry.data, text);
        }
        if (entry.name == QLatin1String("Documents/database/settings.json")) {
            // The archived settings must parse back as a key-value store holding the report
            // template name and the app settings.
            const auto settings = KeyValueStore::fromJson(entry.data);
            ASSERT_TRUE(settings);
            EXPECT_EQ(settings->value(QStringLiteral("report_template_name")), KeyValueStore::Value(QStringLiteral("template-a")));
            EXPECT_TRUE(settings->contains(QStringLiteral("app_settings")));
        }
    }
    // Exactly these names, in this order. They are Documents' files (the hidden one included), the
    // store copy as database/Tarnwick.sqlite and settings.json, with no entry for empty/inner.
    EXPECT_EQ(names, (QStringList{
                         QStringLiteral("Documents/annotations/photo-A.annot"),
                         QStringLiteral("Documents/appImages/company_logo.png"),
                         QStringLiteral("Documents/appImages/user_signature.png"),
                         QStringLiteral("Documents/database/Tarnwick.sqlite"),
                         QStringLiteral("Documents/database/settings.json"),
                         QStringLiteral("Documents/images/.hidden"),
                         QStringLiteral("Documents/images/photo-A.jpeg"),
                         QStringLiteral("Documents/thumb/photo-A.jpeg"),
                     }));

    // Another tool reads it, CRCs included.
    QProcess unzip;
    // unzip -tqq quietly tests every entry and its CRC; exit code 0 means all of them passed.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), archive.value()});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();

    ASSERT_FALSE(shares.isEmpty());
    // Progress never goes back, and it reaches 1.0 exactly once, as its last value. For example,
    // 0.3, 0.7, 1.0 passes, while 0.3, 1.0, 1.0 fails the count.
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.count(1.0), 1);
    EXPECT_EQ(shares.last(), 1.0);

    // Documents is only read; the store copy is gone.
    EXPECT_EQ(home.snapshot(), before);
    EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
}

TEST(BackupArchive, theArchiveAndItsNewFolderOutlastAPowerLossAndTheWorkingFilesAreNotSynced)
{
    BackupTestHome home;
    home.fill(QStringLiteral("A"));
    // Records the file-system calls the backup makes under the temporary folder, with paths
    // relative to it.
    FileCallLog log(home.locations().temporary);
    ASSERT_TRUE(home.service()->generateBackup());
    const QStringList calls = log.calls();
    const qsizetype made = calls.indexOf(QStringLiteral("mkdir backup"));
    ASSERT_GE(made, 0) << asLines(calls);
    // Creating the backup folder must be followed at once by a sync of its parent, so the new
    // folder's entry itself is durable.
    EXPECT_EQ(calls.value(made + 1), QStringLiteral("fsync ."));
    // Synced under its temporary name before it takes the archive's place, then its folder.
    EXPECT_EQ(asLines(calls.mid(calls.size() - 3)),
              asLines({QStringLiteral("fsync backup/.plumbrook-write.PlumbrookBackup.zip.XXXXXX"),
                       QStringLiteral("rename backup/.plumbrook-write.PlumbrookBackup.zip.XXXXXX backup/PlumbrookBackup.zip"),
                       QStringLiteral("fsync backup")}));
    // The settings zipped from the working folder: written as a new file, never synced.
    const QStringList settings = calls.filter(QStringLiteral("/database/settings.json"));
    // settings.json must appear in exactly one call: a rename from a write-temporary name in the
    // working folder, with no fsync for it.
    ASSERT_EQ(settings.size(), 1) << asLines(calls);
    EXPECT_TRUE(settings.first().startsWith(QLatin1String("rename .plumbrook-write.backup-work."))) << settings.first().toStdString();
}

TEST(BackupArchive, aSecondBackupReplacesTheFirstKeepingItsPermissionsAndRemovesOnlyTheLeftoversOfKilledOnes)
{
    BackupTestHome home;
    home.fill(QStringLiteral("A"));
    auto service = home.service();
    const QString path = service->generateBackup().value();
    const qint64 firstSize = QFileInfo(path).size();
    // Owner read-write plus group read: a distinctive mode that must be found unchanged on the
    // replacement archive.
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, shared));
    const QString folder = home.locations().archiveFolder() + QLatin1Char('/');
    // This is the name a write in progress gives the archive. The name derived from it in turn
    // stands for the file libzip may leave beside it.
    const QString killed = QFile::decodeName(temporaryNameFor(QFile::encodeName(path)));
    // What killed writes leave: the archive under its temporary name, or libzip's file beside that.
    for (const QString &left : {killed, QFile::decodeName(temporaryNameFor(QFile::encodeName(killed)))})
        BackupTestHome::writeFile(left, "left");
    // Earlier versions' names for them, which a person's copies may carry too: left alone.
    const QStringList stay = {QStringLiteral("PlumbrookBackup.zip"),
                              QStringLiteral("PlumbrookBackup.zip.part-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
                              QStringLiteral("PlumbrookBackup.zip.x7Rq2b"), QStringLiteral("notes.txt")};
    // mid(1) skips PlumbrookBackup.zip, which the first backup already wrote.
    for (const QString &name : stay.mid(1))
        BackupTestHome::writeFile(folder + name, "left");
    // 50,000 more bytes in Documents make the second archive larger, which shows that it replaced
    // the first.
    BackupTestHome::writeFile(home.locations().documents + QStringLiteral("/images/more.jpeg"), QByteArray(50000, 'm'));
    ASSERT_TRUE(service->generateBackup());
    EXPECT_GT(QFileInfo(path).size(), firstSize);
    EXPECT_EQ(QFileInfo(path).permissions(), shared);
    QStringList expected = stay;
    expected.sort();
    // Hidden files included, the folder must hold exactly the stay names: both killed-write
    // leftovers removed and every other name kept.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

TEST(BackupArchive, aWorkerThatThrowsFailsTheBackupAndLeavesTheEarlierArchiveAsItWas)
{
    BackupTestHome home;
    home.fill(QStringLiteral("A"));
    auto service = home.service();
    const TaskResult<QString> earlier = service->generateBackup();
    ASSERT_TRUE(earlier);
    QFile archive(earlier.value());
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray earlierBytes = archive.readAll();
    archive.close();
    const auto before = home.snapshot();
    // As a worker out of memory while it reads the photograph.
    service->setWorkerHook([](const QString &path) {
        if (path.contains(QLatin1String("/images/")))
            throw std::bad_alloc();
    });
    // With one worker and with four, the exception must become a failed result naming the
    // photograph. The earlier archive must stay byte-for-byte intact, with no other file beside
    // it.
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        service->setThreads(threads);
        const TaskResult<QString> made = service->generateBackup();
        ASSERT_FALSE(made);
        EXPECT_TRUE(made.error().messageOr(QString()).contains(photoName(QStringLiteral("A")))) << made.error().messageOr(QString()).toStdString();
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
        EXPECT_EQ(archive.readAll(), earlierBytes);
        archive.close();
        EXPECT_EQ(QDir(home.locations().archiveFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("PlumbrookBackup.zip")});
        EXPECT_EQ(home.snapshot(), before);
        EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
    }
}

TEST(BackupArchive, aPhotographItCannotReadFailsTheBackupNamingItAndLeavesTheEarlierArchiveAsItWas)
{
    struct Case
    {
        const char *what;
        /** Puts the row's photograph where the backup cannot read it; `documents` is the home's Documents. */
        std::function<void(const QString &documents)> hide;
    };
    const QString photo = photoName(QStringLiteral("A"));
    const std::vector<Case> cases = {
        // A file no one may read, not even root: a write-only one of the system's.
        {"a photograph file that cannot be read", [&](const QString &documents) {
             ASSERT_TRUE(QFile::remove(documents + QStringLiteral("/images/") + photo));
             ASSERT_TRUE(QFile::link(QStringLiteral("/proc/sys/vm/drop_caches"), documents + QStringLiteral("/images/") + photo));
         }},
        // The photographs' folder a link to Documents itself: followed, it would loop.
        {"a photograph behind a link that would loop", [&](const QString &documents) {
             // The photograph moves to Documents' top and images becomes a link to Documents.
             // images/photo then still reaches the file, so the expected message can name that
             // path.
             ASSERT_TRUE(QFile::rename(documents + QStringLiteral("/images/") + photo, documents + QLatin1Char('/') + photo));
             ASSERT_TRUE(QDir(documents + QStringLiteral("/images")).removeRecursively());
             ASSERT_TRUE(QFile::link(documents, documents + QStringLiteral("/images")));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BackupTestHome home;
        home.fill(QStringLiteral("A"));
        auto service = home.service();
        const TaskResult<QString> earlier = service->generateBackup();
        ASSERT_TRUE(earlier);
        const QByteArray earlierBytes = readAll(earlier.value());
        c.hide(home.locations().documents);
        // An ASSERT inside hide only returns from the lambda, so this check stops the row when its
        // setup failed.
        ASSERT_FALSE(HasFatalFailure());
        const auto before = home.snapshot();

        const BackupResult made = service->generateBackup();
        ASSERT_FALSE(made);
        // Whichever way it was hidden, the reason names the photograph by its display path under
        // images.
        EXPECT_EQ(made.reason(), QStringLiteral("Could not read %1.")
                                     .arg(FileUtility::displayPath(home.locations().documents + QStringLiteral("/images/") + photo)));
        EXPECT_EQ(readAll(earlier.value()), earlierBytes);
        EXPECT_EQ(QDir(home.locations().archiveFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("PlumbrookBackup.zip")});
        EXPECT_EQ(home.snapshot(), before);
        EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
    }
}

TEST(BackupArchive, anArchiveThatRunsOutOfRoomAsItIsWrittenSaysTheDiskIsFull)
{
    BackupTestHome home;
    home.fill(QStringLiteral("A"));
    auto service = home.service();
    const TaskResult<QString> earlier = service->generateBackup();
    ASSERT_TRUE(earlier);
    const QByteArray earlierBytes = [&] {
        QFile file(earlier.value());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // A photograph that does not compress, larger than any file may grow now; the store's copy is smaller.
    QByteArray noise(512 * 1024, Qt::Uninitialized);
    // Linear congruential steps from a fixed seed, keeping the top byte of each state, give the
    // same bytes every run and bytes that deflate cannot shrink.
    quint32 state = 7;
    for (char &byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    BackupTestHome::writeFile(home.locations().documents + QStringLiteral("/images/large.jpeg"), noise);
    const auto before = home.snapshot();
    TaskResult<QString> made;
    {
        // Each file may grow to only 256 KiB, and only inside this scope. The 512 KiB photograph
        // cannot fit into the archive, but the store's copy still can.
        test::FileSizeLimit fullDisk(256 * 1024);
        made = service->generateBackup();
    }
    ASSERT_FALSE(made);
    // The size limit must surface as the store-full error, and the earlier archive must still be
    // byte-for-byte as it was.
    EXPECT_EQ(made.error(), GeneralError::storeFull());
    QFile archive(earlier.value());
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    EXPECT_EQ(archive.readAll(), earlierBytes);
    EXPECT_EQ(QDir(home.locations().archiveFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("PlumbrookBackup.zip")});
    EXPECT_EQ(home.snapshot(), before);
    EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
}

TEST(BackupArchive, theNextLaunchRemovesWhatAKilledBackupLeftAndOnlyThat)
{
    BackupTestHome home;
    const QString folder = home.locations().archiveFolder() + QLatin1Char('/');
    // These are the two names a killed backup can leave: the archive's write-temporary name and
    // the name derived from that.
    const QString killed = QFile::decodeName(temporaryNameFor(QFile::encodeName(home.locations().archivePath())));
    for (const QString &left : {killed, QFile::decodeName(temporaryNameFor(QFile::encodeName(killed)))})
        BackupTestHome::writeFile(left, "left");
    const QString earlier = QStringLiteral("PlumbrookBackup.zip.Zz9Yy8");
    BackupTestHome::writeFile(folder + earlier, "an earlier version's, or a person's copy");
    BackupTestHome::writeFile(folder + QStringLiteral("PlumbrookBackup.zip"), "the last good archive");
    // As at launch: resolvePending must remove those two names and keep the last good archive and
    // the earlier-version name.
    RestoreSwap::resolvePending(home.locations());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("PlumbrookBackup.zip"), earlier}));
}

TEST(BackupArchive, aLeftoverDatabaseFolderInDocumentsIsNotArchivedTwice)
{
    BackupTestHome home;
    home.fill(QStringLiteral("A"));
    // A stale store file left in Documents' own database folder must not be archived next to the
    // live store's copy.
    BackupTestHome::writeFile(home.locations().documents + QStringLiteral("/database/Tarnwick.sqlite"), "stale");
    const QString path = home.service()->generateBackup().value();
    int stores = 0;
    for (const TestZipInfo &entry : readTestZip(path)) {
        if (entry.name == QLatin1String("Documents/database/Tarnwick.sqlite")) {
            ++stores;
            // The single entry must be the live store's copy, starting with the SQLite header, not
            // the stale text.
            EXPECT_TRUE(entry.data.startsWith("SQLite format 3"));
        }
    }
    EXPECT_EQ(stores, 1);
}

TEST(StoreCopy, failsWithTheCaseAndMessageOfEachBadPlace)
{
    BackupTestHome home;
    home.fill(QStringLiteral("A"));
    ObjectStore &store = *home.store();
    using Case = CopyPersistentStoreErrors::Case;
    const QString root = home.path();
    BackupTestHome::writeFile(root + QStringLiteral("/a-file"), "x");
    QDir().mkpath(root + QStringLiteral("/has-copy"));
    BackupTestHome::writeFile(root + QStringLiteral("/has-copy/Tarnwick.sqlite"), "keep");
    QDir().mkpath(root + QStringLiteral("/empty"));
    // The messages name places as file URLs, so the expected text is built the same way.
    const auto url = [](const QString &path) { return QUrl::fromLocalFile(path).toString(); };

    struct Row
    {
        const char *what;
        std::function<StoreCopyResult()> run;
        Case kind;
        QString message;
    };
    const std::vector<Row> rows = {
        {"relative destination", [&] { return StoreCopy::copyPersistentStores(store, QStringLiteral("relative/db"), true); },
         Case::InvalidDestination, QStringLiteral("Destination URL must be a file URL")},
        {"destination is a file", [&] { return StoreCopy::copyPersistentStores(store, root + QStringLiteral("/a-file"), false); },
         Case::InvalidDestination, QStringLiteral("Destination URL must be a directory")},
        {"copy exists", [&] { return StoreCopy::copyPersistentStores(store, root + QStringLiteral("/has-copy"), false); },
         Case::DestinationError, QStringLiteral("Destination already exists at ") + url(root + QStringLiteral("/has-copy/Tarnwick.sqlite"))},
        {"relative source", [&] { return StoreCopy::restorePersistentStore(store, QStringLiteral("db")); },
         Case::InvalidSource, QStringLiteral("Backup URL must be a file URL")},
        {"missing source", [&] { return StoreCopy::restorePersistentStore(store, root + QStringLiteral("/none")); },
         Case::InvalidSource, QStringLiteral("Source URL must exist")},
        {"source is a file", [&] { return StoreCopy::restorePersistentStore(store, root + QStringLiteral("/a-file")); },
         Case::InvalidSource, QStringLiteral("Source URL must be a directory")},
        {"no store in source", [&] { return StoreCopy::restorePersistentStore(store, root + QStringLiteral("/empty")); },
         Case::InvalidSource, QStringLiteral("Missing backup store for ") + url(root + QStringLiteral("/empty/Tarnwick.sqlite"))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const StoreCopyResult result = row.run();
        // A result holding a value is an error. Each row must fail with its own case and its exact
        // message.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->kind, row.kind);
        EXPECT_EQ(result->message, row.message);
    }
    // After all the failed calls, the existing copy in has-copy must be untouched and the live
    // store must still hold only Project A.
    QFile kept(root + QStringLiteral("/has-copy/Tarnwick.sqlite"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project A")});
}

TEST(StoreCopy, aCopyRestoredLaterBringsBackTheStoreAsItWas)
{
    BackupTestHome home;
    home.fill(QStringLiteral("A"));
    const QString folder = home.path() + QStringLiteral("/copy");
    // A file already in the destination, which copying with overwrite on must clear away.
    BackupTestHome::writeFile(folder + QStringLiteral("/old-content"), "gone after overwriting");
    // An empty result means success. The folder must then hold only the store file, and that file
    // must pass validate.
    ASSERT_FALSE(StoreCopy::copyPersistentStores(*home.store(), folder, true));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Tarnwick.sqlite")});
    EXPECT_TRUE(StoreCopy::validate(folder + QStringLiteral("/Tarnwick.sqlite")));

    // Adding B gives two projects, so the restore must bring the store back to just A.
    home.fill(QStringLiteral("B"));
    ASSERT_EQ(home.projectTitles().size(), 2);
    ASSERT_FALSE(StoreCopy::restorePersistentStore(*home.store(), folder));
    EXPECT_EQ(home.projectTitles(), QStringList{QStringLiteral("Project A")});
    // Still the live store's mode, and writable.
    const QString mode = await(home.store()->perform([](StoreConnection &connection) {
        Statement statement = connection.prepare("PRAGMA journal_mode");
        statement.step();
        return statement.requiredText(0);
    }));
    EXPECT_EQ(mode, QStringLiteral("wal"));
    home.fill(QStringLiteral("C"));
    EXPECT_EQ(home.projectTitles(), (QStringList{QStringLiteral("Project A"), QStringLiteral("Project C")}));
}

TEST(ZipArchiveReader, refusesEveryNameThatCouldLandOutsideItsFolder)
{
    // Each name is paired with whether nameProblem accepts it. a..b passes because no part of it
    // is "..". Empty, absolute and drive-letter names are refused, as are names with "." or ".."
    // parts, a doubled slash, a backslash or a newline.
    const std::vector<std::pair<const char *, bool>> names = {
        {"Documents/images/a.jpeg", true},
        {"Documents/images/.hidden", true},
        {"Documents/images/a..b.jpeg", true},
        {"", false},
        {"/etc/passwd", false},
        {"C:/Windows/evil", false},
        {"Documents/../../evil", false},
        {"..", false},
        {"Documents/./a", false},
        {"Documents//a", false},
        {"Documents\\images\\a.jpeg", false},
        {"Documents/images/a\nb", false},
    };
    for (const auto &[name, safe] : names) {
        SCOPED_TRACE(name);
        // An empty problem string means the name is accepted.
        EXPECT_EQ(ZipArchiveReader::nameProblem(QString::fromUtf8(name)).isEmpty(), safe);
    }
}

} // namespace
} // namespace plumbrook::test
