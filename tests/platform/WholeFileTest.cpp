/*
 * Tests the whole-file writers. writeWholeFile, and placeWrittenFile for a file another writer has
 * put under a temporaryNameFor name, sync the hidden temporary, rename it over the target, then
 * sync the folder. writeScratchFile only renames, and makeFolders makes each missing level and
 * syncs the folder above it. test::FileCallLog records the fsync, rename and mkdir calls under a
 * folder, relative to it, and can fail chosen ones, so the tests check both the files left on disk
 * and the exact order of calls. The other cases cover links at the target, a mode that is kept,
 * failures that leave the old file and nothing beside it, and the temporary names isTemporaryName
 * must recognise.
 */
#include "FileCallLog.h"
#include "TestSupport.h"

#include "platform/files/WholeFile.h"
#include "platform/files/WholeFileLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace plumbrook {
namespace {

// Gives a marker instead of empty content when the file cannot be opened, so a missing file is not
// mistaken for an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// An ASSERT inside a void helper returns only from the helper; the calling test carries on.
void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

TEST(WholeFile, TheFileIsReplacedWholeALinkByTheFileItselfAndAFileKeepsItsMode)
{
    // The mode the old file is given, which its replacement must keep.
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
    struct Case
    {
        const char *name;
        std::function<void(const QString &path, const QString &outside)> prepare;
        // Set only where the old file had a mode of its own; the link and no-file cases get no
        // mode check.
        std::optional<QFile::Permissions> mode;
    };
    const QList<Case> cases = {
        {"no file yet", [](const QString &, const QString &) {}, std::nullopt},
        {"a file of its own mode",
         [shared](const QString &path, const QString &) {
             write(path, "old content, longer than the new");
             ASSERT_TRUE(QFile::setPermissions(path, shared));
         },
         shared},
        {"a link to a file elsewhere", [](const QString &path, const QString &outside) { ASSERT_TRUE(QFile::link(outside, path)); },
         std::nullopt},
        {"a link to nothing", [](const QString &path, const QString &outside) {
             // A dangling link: the name it points to is never created.
             ASSERT_TRUE(QFile::link(outside + QStringLiteral(".gone"), path));
         },
         std::nullopt},
    };
    // The app's own writer, and another writer's file (a library's) that the app puts in place.
    const std::vector<std::pair<const char *, std::function<bool(const QString &path, QString *error)>>> writers = {
        {"written whole", [](const QString &path, QString *error) { return writeWholeFile(path, "new", error); }},
        {"put in place", [](const QString &path, QString *error) {
             // The other writer's output goes under the same kind of hidden name writeWholeFile
             // uses, and placeWrittenFile then moves it over the target.
             const QString written = QFile::decodeName(temporaryNameFor(QFile::encodeName(path)));
             write(written, "new");
             return placeWrittenFile(written, path, error);
         }},
    };
    for (const auto &[writer, writeNew] : writers) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(writer);
            QTemporaryDir folder;
            QTemporaryDir elsewhere;
            const QString path = folder.filePath(QStringLiteral("state.json"));
            const QString outside = elsewhere.filePath(QStringLiteral("user.json"));
            write(outside, "the user's");
            // Each case builds its starting state in fresh folders, so nothing carries over
            // between writers or cases.
            c.prepare(path, outside);

            QString error;
            ASSERT_TRUE(writeNew(path, &error)) << error.toStdString();
            EXPECT_EQ(readAll(path), QByteArray("new"));
            // A link at the target is replaced by the file itself, never written through.
            EXPECT_FALSE(QFileInfo(path).isSymLink());
            if (c.mode) {
                EXPECT_EQ(QFileInfo(path).permissions(), *c.mode);
            }
            // The linked-to file keeps its content, and nothing new appears in its folder.
            EXPECT_EQ(readAll(outside), QByteArray("the user's"));
            EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("user.json")});
            // Only the target remains, with no temporary hidden beside it; System also lists
            // broken links, so a leftover dangling link would show here.
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("state.json")});
        }
    }
}

// The launch cleanup deletes what a cut-off write left by its name alone: a name no one else gives a file.
TEST(WholeFile, ATemporaryFileIsHiddenBesideItsTargetUnderANameThatNoCopyOfAPersonsHas)
{
    // An absolute path, a bare name, and a nested folder with a space in the name: the temporary
    // must land in each one's own folder.
    for (const QByteArray &target : {QByteArrayLiteral("/state/preferences.json"), QByteArrayLiteral("company_logo.png"),
                                     QByteArrayLiteral("/state/tmp/Site Report.pdf")}) {
        SCOPED_TRACE(target.toStdString());
        const QFileInfo info(QFile::decodeName(target));
        // Names carry a random part, so 200 draws check that every one is hidden, beside the
        // target, and recognised by isTemporaryName.
        for (int i = 0; i < 200; ++i) {
            const QFileInfo temporary(QFile::decodeName(temporaryNameFor(target)));
            ASSERT_EQ(temporary.path(), info.path());
            ASSERT_TRUE(temporary.fileName().startsWith(QLatin1Char('.'))) << temporary.fileName().toStdString();
            ASSERT_TRUE(isTemporaryName(temporary.fileName())) << temporary.fileName().toStdString();
        }
    }
    // A person's copies, and near misses of the temporary pattern: no target after the prefix, a
    // suffix one character short, or no leading dot. The launch cleanup must never take any of
    // them for a leftover.
    for (const char *name : {"preferences.json.backup", "preferences.json.Ab12Cd", "photo.jpeg.myCopy", "Site Report.pdf.copy01",
                             ".plumbrook-store", ".plumbrook-home", ".plumbrook-write.", ".plumbrook-write.photo.jpeg",
                             ".plumbrook-write.photo.jpeg.Ab12C", "plumbrook-write.photo.jpeg.Ab12Cd"})
        EXPECT_FALSE(isTemporaryName(QLatin1String(name))) << name;
}

TEST(WholeFile, AWriteThatFailsLeavesWhatWasThereAndNothingBeside)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("state.json"));
    write(path, "kept");
    {
        // With the file size limited to 2 bytes in this scope, the 19-byte content cannot be
        // written, so the write fails and reports a message.
        test::FileSizeLimit fullDisk(2);
        QString error;
        EXPECT_FALSE(writeWholeFile(path, "more than two bytes", &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // The old content stays, and no temporary is left among the folder's entries, hidden ones
    // included.
    EXPECT_EQ(readAll(path), QByteArray("kept"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("state.json")});

    const QString inFolder = folder.filePath(QStringLiteral("a-folder"));
    ASSERT_TRUE(QDir().mkdir(inFolder));
    // A folder at the target is neither replaced nor removed, and a missing parent folder is not
    // created.
    EXPECT_FALSE(writeWholeFile(inFolder, "x"));
    EXPECT_TRUE(QFileInfo(inFolder).isDir());
    EXPECT_FALSE(writeWholeFile(folder.filePath(QStringLiteral("missing/state.json")), "x"));
    // Neither failure leaves anything beyond the two entries that were already there.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("a-folder"), QStringLiteral("state.json")}));
}

// The disk takes the new file's bytes but cannot make them durable: the write is no write.
TEST(WholeFile, ANewFileThatCannotBeSyncedLeavesWhatWasThereAndNothingBeside)
{
    // Runs over an existing file and over none; in both the folder must end with exactly the
    // entries it began with.
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over a file" : "no file yet");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("state.json"));
        if (existing)
            write(path, "kept");
        const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QString error;
        {
            test::FileCallLog log(folder.path());
            // Every fsync under the folder fails with EIO.
            log.fail(QStringLiteral("fsync"), QStringLiteral("*"), EIO);
            EXPECT_FALSE(writeWholeFile(path, "new", &error));
            // The sync that failed is the new file's, whatever its name: nothing was moved after it.
            const QStringList calls = log.calls();
            // Exactly one call: the failed sync of the temporary, with no rename and no folder
            // sync after it.
            ASSERT_EQ(calls.size(), 1) << test::asLines(calls);
            EXPECT_TRUE(calls[0].startsWith(QStringLiteral("fsync "))) << test::asLines(calls);
            EXPECT_NE(calls[0], QStringLiteral("fsync state.json"));
            EXPECT_NE(calls[0], QStringLiteral("fsync ."));
        }
        // The error handed back is the system's text for EIO.
        EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EIO)));
        EXPECT_EQ(readAll(path), existing ? QByteArray("kept") : QByteArray("<missing>"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }
}

TEST(WholeFile, AKeptFileIsSyncedThenRenamedThenItsFolderSyncedAndAScratchFileIsOnlyRenamed)
{
    struct Case
    {
        const char *name;
        std::function<bool(const QString &path, QString *error)> write;
        QStringList calls;
        std::optional<QString> failing = std::nullopt; // a path whose sync fails
        QByteArray content = "new";
    };
    const QList<Case> cases = {
        {"kept", [](const QString &path, QString *error) { return writeWholeFile(path, "new", error); },
         {QStringLiteral("fsync .plumbrook-write.state.json.XXXXXX"), QStringLiteral("rename .plumbrook-write.state.json.XXXXXX state.json"), QStringLiteral("fsync .")}},
        {"scratch", [](const QString &path, QString *error) { return writeScratchFile(path, "new", error); },
         {QStringLiteral("rename .plumbrook-write.state.json.XXXXXX state.json")}},
        {"written by another writer, then put in place",
         [](const QString &path, QString *error) {
             const QString written = QFile::decodeName(temporaryNameFor(QFile::encodeName(path)));
             write(written, "new");
             return placeWrittenFile(written, path, error);
         },
         {QStringLiteral("fsync .plumbrook-write.state.json.XXXXXX"), QStringLiteral("rename .plumbrook-write.state.json.XXXXXX state.json"), QStringLiteral("fsync .")}},
        // In place, but not to be counted on: the caller must not say it kept it.
        {"kept, its folder failing to sync", [](const QString &path, QString *error) { return writeWholeFile(path, "new", error); },
         {QStringLiteral("fsync .plumbrook-write.state.json.XXXXXX"), QStringLiteral("rename .plumbrook-write.state.json.XXXXXX state.json"), QStringLiteral("fsync .")},
         QStringLiteral(".")},
        // Never renamed: the old file stays, and nothing beside it.
        {"another writer's, failing to sync", [](const QString &path, QString *error) {
             // Here the other writer's file has a fixed name, so the failing sync can be aimed at
             // it alone.
             write(QFileInfo(path).dir().filePath(QStringLiteral(".plumbrook-write.state.json.Ab12Cd")), "new");
             return placeWrittenFile(QFileInfo(path).dir().filePath(QStringLiteral(".plumbrook-write.state.json.Ab12Cd")), path, error);
         },
         {QStringLiteral("fsync .plumbrook-write.state.json.Ab12Cd")}, QStringLiteral(".plumbrook-write.state.json.Ab12Cd"), "old"},
    };
    // Every case starts from a target holding "old", with a log of the folder's calls.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("state.json"));
        write(path, "old");
        QString error;
        test::FileCallLog log(folder.path());
        // Only the sync of the named path fails; any other call goes ahead.
        if (c.failing)
            log.fail(QStringLiteral("fsync"), *c.failing, EIO);
        // The write succeeds exactly when no sync fails, including the folder's sync after the
        // rename, which still counts as a failure.
        EXPECT_EQ(c.write(path, &error), !c.failing);
        EXPECT_EQ(test::asLines(log.calls()), test::asLines(c.calls));
        EXPECT_EQ(error.isEmpty(), !c.failing) << error.toStdString();
        // The content is "new" except in the case whose temporary failed to sync, which stops
        // before the rename.
        EXPECT_EQ(readAll(path), c.content);
        // In every case only the target is left, so a temporary whose sync failed is removed as
        // well.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("state.json")});
    }
}

TEST(WholeFile, NewFoldersAreMadeWithTheFolderAboveEachSyncedAndExistingOnesAreLeftAlone)
{
    QTemporaryDir folder;
    {
        test::FileCallLog log(folder.path());
        // Each missing level is made and then the folder holding it is synced, outer before inner:
        // mkdir Documents, sync of the base, then mkdir Documents/images, sync of Documents.
        ASSERT_TRUE(makeFolders(folder.filePath(QStringLiteral("Documents/images"))));
        EXPECT_EQ(test::asLines(log.calls()), test::asLines({QStringLiteral("mkdir Documents"), QStringLiteral("fsync ."),
                                                             QStringLiteral("mkdir Documents/images"), QStringLiteral("fsync Documents")}));
    }
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("Documents/images"))).isDir());
    {
        test::FileCallLog log(folder.path());
        // Folders that already exist, whether reached directly or through a link, produce no calls
        // at all.
        ASSERT_TRUE(makeFolders(folder.filePath(QStringLiteral("Documents/images"))));
        ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("Documents")), folder.filePath(QStringLiteral("linked"))));
        ASSERT_TRUE(makeFolders(folder.filePath(QStringLiteral("linked/images"))));
        EXPECT_EQ(test::asLines(log.calls()), "");
    }

    write(folder.filePath(QStringLiteral("a-file")), "x");
    QString error;
    // A file where a folder is needed makes the call fail with a message, and the file stays a
    // file.
    EXPECT_FALSE(makeFolders(folder.filePath(QStringLiteral("a-file/images")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("a-file"))).isFile());
}

// The order tests rest on it: QFile::rename() and QDir::rename() move with renameat2.
TEST(FileCallLog, SeesEveryKindOfMove)
{
    QTemporaryDir folder;
    write(folder.filePath(QStringLiteral("a")), "x");
    test::FileCallLog log(folder.path());
    ASSERT_TRUE(QFile::rename(folder.filePath(QStringLiteral("a")), folder.filePath(QStringLiteral("b"))));
    ASSERT_TRUE(QDir(folder.path()).rename(QStringLiteral("b"), QStringLiteral("c")));
    // renameat from a folder descriptor, and std::rename below, are further routes a move can
    // take. The log must show all four as plain renames named relative to the folder.
    const int descriptor = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(::renameat(descriptor, "c", AT_FDCWD, QFile::encodeName(folder.filePath(QStringLiteral("d"))).constData()), 0);
    ::close(descriptor);
    EXPECT_EQ(std::rename(QFile::encodeName(folder.filePath(QStringLiteral("d"))).constData(),
                          QFile::encodeName(folder.filePath(QStringLiteral("e"))).constData()),
              0);
    EXPECT_EQ(test::asLines(log.calls()), test::asLines({QStringLiteral("rename a b"), QStringLiteral("rename b c"),
                                                         QStringLiteral("rename c d"), QStringLiteral("rename d e")}));
}

// A thread that syncs while a log ends, as the store's thread may, finds the recording still there.
TEST(FileCallLog, EndsWhileAnotherThreadSyncs)
{
    QTemporaryDir folder;
    // A sync on a pipe fails at once: many calls, each one looked up in the log.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::atomic<bool> done{false};
    std::atomic<int> syncs{0};
    std::thread syncing([&] {
        while (!done.load()) {
            ::fsync(pipe[0]);
            syncs.fetch_add(1);
        }
    });
    // A thousand logs are made and ended while the other thread keeps syncing.
    for (int i = 0; i < 1000; ++i) {
        test::FileCallLog log(folder.path());
        // Let the other thread into the log before it ends.
        for (const int seen = syncs.load(); syncs.load() == seen;)
            std::this_thread::yield();
    }
    // The thread stops only after the last log has ended, so every log ended while syncs were
    // still going on.
    done.store(true);
    syncing.join();
    ::close(pipe[0]);
    ::close(pipe[1]);
}

} // namespace
} // namespace plumbrook
