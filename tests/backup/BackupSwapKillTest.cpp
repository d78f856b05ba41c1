// A restore killed at any step of its swap leaves, at the next launch, either the old or the
// new state whole: rows, files and settings together. A backup killed midway leaves nothing of
// its own after the next launch or backup.
#include "BackupTestHome.h"
#include "FileCallLog.h"
#include "TestSupport.h"

#include "backup/RestoreSwap.h"
#include "platform/files/WholeFileLeftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <utime.h>

namespace plumbrook::test {
namespace {

// A missing file reads as "<missing>", so it can't match any expected content, empty content
// included.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden and system entries are listed too, so a leftover with a hidden name is seen; sorting
// makes comparisons independent of listing order.
QStringList sortedEntries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A child process runs the restore and is killed at a later step on each pass; each launch that
// follows must find one state whole.
TEST(BackupSwapKill, everyKillPointLeavesTheOldOrTheNewStateWhole)
{
    QTemporaryDir work;
    // Copied into the work folder so the archive outlives the source home that made it.
    const QString archive = work.path() + QStringLiteral("/new.zip");
    {
        BackupTestHome source;
        source.fill(QStringLiteral("New"));
        ASSERT_TRUE(QFile::copy(source.service()->generateBackup().value(), archive));
    }
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/backup_swap_child");
    ASSERT_TRUE(QFile::exists(child));

    int oldStates = 0;
    int newStates = 0;
    bool finished = false;
    // Steps go up until the child runs to its end (exit code 0), with 40 passes at most.
    for (int step = 0; !finished && step < 40; ++step) {
        SCOPED_TRACE(step);
        // Each step has its own home, so no pass sees what an earlier kill left.
        const QString path = work.path() + QStringLiteral("/home-%1").arg(step);
        {
            // The scope closes this home before the child opens the same folder.
            BackupTestHome live(path);
            live.fill(QStringLiteral("Old"));
        }
        QProcess process;
        process.start(child, {path, archive, QString::number(step)});
        ASSERT_TRUE(process.waitForFinished(60000));
        // Only the two expected exit codes are accepted; anything else prints the child's error
        // output.
        ASSERT_TRUE(process.exitCode() == 9 || process.exitCode() == 0) << process.readAllStandardError().toStdString();
        finished = process.exitCode() == 0;

        // The next launch.
        BackupTestHome next(path);
        // Does what the next launch does first: finish or undo a swap left pending.
        RestoreSwap::resolvePending(next.locations());
        const QStringList titles = next.projectTitles();
        const QStringList files = next.documentFiles();
        const QString company = next.companyName();
        // Old means rows, company name and the whole document listing all match the old fill; a
        // mix of old and new matches neither.
        const bool isOld = titles == QStringList{QStringLiteral("Project Old")} && company == QStringLiteral("Company Old")
                           && files == QStringList({QStringLiteral("annotations/photo-Old.annot"), QStringLiteral("appImages/company_logo.png"),
                                                    QStringLiteral("appImages/user_signature.png"), QStringLiteral("images/photo-Old.jpeg"),
                                                    QStringLiteral("thumb/photo-Old.jpeg")});
        const bool isNew = titles == QStringList{QStringLiteral("Project New")} && company == QStringLiteral("Company New")
                           && files == QStringList({QStringLiteral("annotations/photo-New.annot"), QStringLiteral("appImages/company_logo.png"),
                                                    QStringLiteral("appImages/user_signature.png"), QStringLiteral("images/photo-New.jpeg"),
                                                    QStringLiteral("thumb/photo-New.jpeg")});
        EXPECT_TRUE(isOld || isNew) << titles.join(u',').toStdString() << " / " << files.join(u',').toStdString() << " / "
                                    << company.toStdString();
        QFile logo(next.locations().documents + QStringLiteral("/appImages/company_logo.png"));
        ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
        // The logo content must come from the same side as the rest, since the file name is the
        // same in both states.
        EXPECT_EQ(logo.readAll(), isNew ? QByteArray("logo New") : QByteArray("logo Old"));
        // A killed restore must leave nothing in the temporary folder after the launch.
        EXPECT_TRUE(next.temporaryLeftovers().isEmpty()) << next.temporaryLeftovers().join(u',').toStdString();
        oldStates += isOld;
        newStates += isNew;
    }
    EXPECT_TRUE(finished) << "the restore never got to its end";
    // Killed before the commit mark: old; after it: new.
    EXPECT_GE(oldStates, 5);
    EXPECT_GE(newStates, 2);
}

TEST(BackupSwapKill, aBackupOrRestoreRunningElsewhereIsLeftAlone)
{
    BackupTestHome home;
    home.fill(QStringLiteral("Old"));
    const QString archive = home.service()->generateBackup().value();
    // What a restore in the middle of its swap leaves: a journal and its staging folder.
    const QString staging = home.locations().temporary + QStringLiteral("/restore-running");
    BackupTestHome::writeFile(staging + QStringLiteral("/previous/images/photo-Old.jpeg"), "set aside");
    ASSERT_TRUE(QDir().mkpath(staging + QStringLiteral("/Documents")));
    BackupTestHome::writeFile(home.locations().journalFile,
                              R"({"phase": "swapping", "staging": "restore-running", "items": ["images"]})");
    // Taken after the fake swap state is written, so the checks below show nothing of it was
    // touched.
    const auto before = home.snapshot();

    // Holding the home's lock stands for a backup or restore still running.
    QLockFile running(home.locations().lockFile());
    ASSERT_TRUE(running.tryLock(0));
    // With the lock held, the pending swap must be left as it is, journal and set-aside file
    // included.
    RestoreSwap::resolvePending(home.locations());
    EXPECT_EQ(home.snapshot(), before);
    EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("/previous/images/photo-Old.jpeg")));
    EXPECT_TRUE(QFileInfo::exists(home.locations().journalFile));
    // Both a new restore and a new backup must fail while the lock is held, and change nothing.
    EXPECT_FALSE(home.service()->restoreBackup(archive));
    EXPECT_FALSE(home.service()->generateBackup());
    EXPECT_EQ(home.snapshot(), before);

    // Once it is gone, the next launch undoes the swap (its staging folder named as earlier versions named it).
    running.unlock();
    RestoreSwap::resolvePending(home.locations());
    // Undoing the swap puts the set-aside file back under Documents.
    EXPECT_EQ(readAll(home.locations().documents + QStringLiteral("/images/photo-Old.jpeg")), QByteArray("set aside"));
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_FALSE(QFileInfo::exists(home.locations().journalFile));
}

// A child is killed during a backup, and the next launch or the next backup must remove only what
// that backup left.
TEST(BackupKill, whatAKilledBackupLeftGoesAtTheNextLaunchOrBackupWhileAPersonsCopiesAndFoldersStay)
{
    QTemporaryDir work;
    const QString path = work.path() + QStringLiteral("/home");
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/backup_swap_child");
    ASSERT_TRUE(QFile::exists(child));
    // The expected archive folder listing starts with the app's own archive.
    QStringList archiveFolder{QLatin1String(BackupLocations::archiveFileName)};
    QStringList temporaryFolder;
    QMap<QString, QByteArray> persons;
    {
        BackupTestHome home(path);
        home.fill(QStringLiteral("A"));
        const QByteArray archive = readAll(home.service()->generateBackup().value());
        // A person's copies of the last archive beside it, and folders of theirs in the temporary folder.
        for (const QString &name : {QStringLiteral("PlumbrookBackup.zip.backup"), QStringLiteral("PlumbrookBackup.zip.myCopy")}) {
            persons.insert(home.locations().archiveFolder() + QLatin1Char('/') + name, archive);
            archiveFolder.append(name);
        }
        for (const QString &name : {QStringLiteral("backup-work-2023"), QStringLiteral("import-photos"), QStringLiteral("restore-notes")}) {
            persons.insert(home.locations().temporary + QLatin1Char('/') + name + QStringLiteral("/notes.txt"), "theirs");
            temporaryFolder.append(name);
        }
        // Dated two hours back, so being old does not set them apart from leftovers.
        const time_t twoHoursAgo = time(nullptr) - 2 * 3600;
        const utimbuf aged{twoHoursAgo, twoHoursAgo};
        for (auto it = persons.cbegin(); it != persons.cend(); ++it) {
            BackupTestHome::writeFile(it.key(), it.value());
            // Both the file and its folder are aged.
            for (const QString &made : {it.key(), QFileInfo(it.key()).path()})
                ASSERT_EQ(::utime(QFile::encodeName(made).constData(), &aged), 0);
        }
    }
    // Sorted to match sortedEntries for the comparison after cleanup.
    archiveFolder.sort();

    // The first pass cleans up through a launch, the second through a new backup.
    for (const bool launch : {true, false}) {
        SCOPED_TRACE(launch ? "the next launch" : "the next backup");
        QProcess process;
        process.start(child, {path, QStringLiteral("backup")});
        ASSERT_TRUE(process.waitForFinished(120000));
        // Only this exit code is accepted here; the killed write's leftovers are then checked.
        ASSERT_EQ(process.exitCode(), 9) << process.readAllStandardError().toStdString();
        BackupTestHome next(path);
        // What the killed write left: under the app's hidden name only.
        QStringList left = sortedEntries(next.locations().archiveFolder());
        for (const QString &name : std::as_const(archiveFolder))
            left.removeOne(name);
        ASSERT_FALSE(left.isEmpty());
        for (const QString &name : std::as_const(left))
            EXPECT_TRUE(isTemporaryName(name)) << name.toStdString();

        if (launch)
            RestoreSwap::resolvePending(next.locations());
        else
            ASSERT_TRUE(next.service()->generateBackup());
        // After cleanup the archive folder must list exactly the expected names again.
        EXPECT_EQ(asLines(sortedEntries(next.locations().archiveFolder())), asLines(archiveFolder));
        for (auto it = persons.cbegin(); it != persons.cend(); ++it)
            EXPECT_TRUE(readAll(it.key()) == it.value()) << it.key().toStdString();
        // The killed backup's working folder goes with the launch; a person's folders stay.
        if (launch) {
            // Checked only after a launch: the temporary folder holds just the archive folder and
            // the person's own folders.
            EXPECT_EQ(asLines(sortedEntries(next.locations().temporary)),
                      asLines(QStringList{QLatin1String(BackupLocations::archiveFolderName)} + temporaryFolder));
        }
    }
}

} // namespace
} // namespace plumbrook::test
