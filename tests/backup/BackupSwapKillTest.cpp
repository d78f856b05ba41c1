// A restore killed at any step of its swap leaves, at the next launch, either the old or the
// new state whole: rows, files and settings together.
#include "BackupTestHome.h"
#include "TestSupport.h"

#include "backup/RestoreSwap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace plumbrook::test {
namespace {

TEST(BackupSwapKill, everyKillPointLeavesTheOldOrTheNewStateWhole)
{
    QTemporaryDir work;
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
    for (int step = 0; !finished && step < 40; ++step) {
        SCOPED_TRACE(step);
        const QString path = work.path() + QStringLiteral("/home-%1").arg(step);
        {
            BackupTestHome live(path);
            live.fill(QStringLiteral("Old"));
        }
        QProcess process;
        process.start(child, {path, archive, QString::number(step)});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_TRUE(process.exitCode() == 9 || process.exitCode() == 0) << process.readAllStandardError().toStdString();
        finished = process.exitCode() == 0;

        // The next launch.
        BackupTestHome next(path);
        RestoreSwap::resolvePending(next.locations());
        const QStringList titles = next.projectTitles();
        const QStringList files = next.documentFiles();
        const QString company = next.companyName();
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
        EXPECT_EQ(logo.readAll(), isNew ? QByteArray("logo New") : QByteArray("logo Old"));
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
    BackupTestHome::writeFile(home.locations().journalFile,
                              R"({"phase": "swapping", "staging": "restore-running", "items": ["images"]})");
    const auto before = home.snapshot();

    QLockFile running(home.locations().lockFile());
    ASSERT_TRUE(running.tryLock(0));
    RestoreSwap::resolvePending(home.locations());
    EXPECT_EQ(home.snapshot(), before);
    EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("/previous/images/photo-Old.jpeg")));
    EXPECT_TRUE(QFileInfo::exists(home.locations().journalFile));
    EXPECT_FALSE(home.service()->restoreBackup(archive));
    EXPECT_FALSE(home.service()->generateBackup());
    EXPECT_EQ(home.snapshot(), before);
}

} // namespace
} // namespace plumbrook::test
