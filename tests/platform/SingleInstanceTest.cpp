/*
 * Tests SingleInstance, which claims a state folder for one copy of the app through a
 * Plumbrook.lock file. claim() answers Acquired or HeldByAnother, and activateRunning() reaches
 * the holder through a local socket named by serverName(), whose activationRequested signal then
 * fires. The cases cover a second copy bringing the first forward without touching the folder, and
 * where the socket lives, including the fallback to XDG_RUNTIME_DIR when the folder's path is too
 * long for a socket address. They also cover removal of lock and socket with the holder, links
 * planted under either name, and taking over a lock left by a process that has ended.
 */
#include "TestSupport.h"

#include "platform/instance/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace plumbrook {
namespace {

using Claim = SingleInstance::Claim;

TEST(SingleInstance, ALaterCopyFindsTheStateHeldAndBringsTheFirstToTheFront)
{
    QTemporaryDir folder;
    const QString home = folder.filePath(QStringLiteral("state"));
    SingleInstance first(home);
    ASSERT_EQ(first.claim(), Claim::Acquired);
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/Plumbrook.lock")));
    // Listed now so the check after the second claim and the activation shows that neither added
    // nor removed anything in the folder.
    const QStringList heldEntries = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    // Even inside one process, a second object over the same folder is refused: the claim belongs
    // to the object, not the process.
    SingleInstance second(home);
    EXPECT_EQ(second.claim(), Claim::HeldByAnother);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    // The later copy blocks on its socket; the first answers on this thread's event loop.
    QFuture<bool> shown = QtConcurrent::run([home] { return SingleInstance(home).activateRunning(); });
    EXPECT_TRUE(test::await(shown));
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), heldEntries);

    SingleInstance elsewhere(folder.filePath(QStringLiteral("other")));
    EXPECT_EQ(elsewhere.claim(), Claim::Acquired) << "another state folder is another copy's";
}

bool isSocket(const QString &path)
{
    // lstat does not follow links, so only a socket at the path itself counts, not a link pointing
    // at one.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

TEST(SingleInstance, TheSocketLivesBesideTheLockOrInTheUsersRuntimeFolderWhenThePathIsTooLong)
{
    QTemporaryDir folder;
    const QString home = folder.filePath(QStringLiteral("state"));
    const QString socket = home + QStringLiteral("/Plumbrook.socket");
    EXPECT_EQ(SingleInstance::serverName(home), socket);
    {
        SingleInstance first(home);
        ASSERT_EQ(first.claim(), Claim::Acquired);
        EXPECT_TRUE(isSocket(socket));
    }
    // exists() follows links and would miss a dangling one, so isSymLink is checked as well.
    EXPECT_FALSE(QFileInfo(socket).exists() || QFileInfo(socket).isSymLink()) << "taken away with the copy";

    // Deeper than a socket's address can name.
    const QString deep = folder.filePath(QStringLiteral("a-rather-long-folder-name-for-a-state/").repeated(4) + QStringLiteral("state"));
    // Saved to restore at the end; isNull tells an unset variable apart from one set to empty.
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString name = SingleInstance::serverName(deep);
    // Only the prefix of the fallback name is checked: the runtime folder, then plumbrook- and
    // whatever follows.
    EXPECT_TRUE(name.startsWith(runtime.path() + QStringLiteral("/plumbrook-"))) << name.toStdString();
    {
        SingleInstance first(deep);
        ASSERT_EQ(first.claim(), Claim::Acquired);
        EXPECT_TRUE(isSocket(name));
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QFuture<bool> shown = QtConcurrent::run([deep] { return SingleInstance(deep).activateRunning(); });
        EXPECT_TRUE(test::await(shown));
        EXPECT_EQ(asked.count(), 1);
    }
    // With no runtime folder and a path too long for an address, there is nowhere for the socket,
    // so serverName() gives an empty name.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(SingleInstance::serverName(deep).isEmpty());
    {
        SingleInstance first(deep);
        EXPECT_EQ(first.claim(), Claim::Acquired) << "without a place for the socket the lock still holds the state";
        EXPECT_EQ(SingleInstance(deep).claim(), Claim::HeldByAnother);
        // Nothing listens, so activation gives up after the half-second timeout and reports false.
        EXPECT_FALSE(SingleInstance(deep).activateRunning(std::chrono::milliseconds(500)));
    }
    // Restores the variable only if it was set before; otherwise it is left unset.
    if (!runtimeBefore.isNull())
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
}

TEST(SingleInstance, TheLockGoesWithTheCopyThatHeldIt)
{
    QTemporaryDir folder;
    const QString lockPath = folder.filePath(QStringLiteral("Plumbrook.lock"));
    {
        SingleInstance first(folder.path());
        ASSERT_EQ(first.claim(), Claim::Acquired);
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The lock file's content, trimmed, is this process's id and nothing else.
        EXPECT_EQ(file.readAll().trimmed().toLongLong(), QCoreApplication::applicationPid());
    }
    // Destroying the holder removes the lock file, so the next object acquires at once and then
    // refuses any other.
    EXPECT_FALSE(QFile::exists(lockPath));
    SingleInstance next(folder.path());
    EXPECT_EQ(next.claim(), Claim::Acquired);
    EXPECT_EQ(SingleInstance(folder.path()).claim(), Claim::HeldByAnother);
}

TEST(SingleInstance, ALinkUnderTheLocksOrTheSocketsNameIsReplacedNeverWrittenThrough)
{
    // The same check runs for each of the two names: a link to a user's file is planted under it
    // before the claim.
    for (const char *name : {"Plumbrook.lock", "Plumbrook.socket"}) {
        SCOPED_TRACE(name);
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("notes.txt"));
        {
            QFile file(outside);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the user's notes\n");
        }
        const QString path = folder.filePath(QLatin1String(name));
        ASSERT_TRUE(QFile::link(outside, path));
        {
            SingleInstance first(folder.path());
            ASSERT_EQ(first.claim(), Claim::Acquired);
            // The claim puts its own lock or socket in the link's place instead of following it.
            EXPECT_FALSE(QFileInfo(path).isSymLink());
            EXPECT_EQ(SingleInstance(folder.path()).claim(), Claim::HeldByAnother);
        }
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The linked-to file still has exactly what the user wrote.
        EXPECT_EQ(file.readAll(), QByteArray("the user's notes\n"));
    }
}

TEST(SingleInstance, NoRunningCopyToAskIsReportedAndALockLeftByADeadCopyIsTakenOver)
{
    QTemporaryDir folder;
    const QString home = folder.path();
    // With no copy running, activation reports false once the timeout passes.
    EXPECT_FALSE(SingleInstance(home).activateRunning(std::chrono::milliseconds(500)));

    {
        // What a copy that was killed leaves: a lock naming a process that is gone.
        QProcess gone;
        // A short-lived process gives an id of a process that has ended by the time the lock names
        // it.
        gone.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
        ASSERT_TRUE(gone.waitForStarted());
        const QByteArray pid = QByteArray::number(gone.processId());
        ASSERT_TRUE(gone.waitForFinished());
        const QString path = home + QStringLiteral("/Plumbrook.lock");
        // QLockFile writes its usual content; after that, only the first line, the process id, is
        // swapped for the ended process's id.
        QLockFile held(path);
        ASSERT_TRUE(held.tryLock());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray content = file.readAll();
        file.close();
        // unlock() deletes the lock file, so the edited content is written back below as a new
        // file at the same path.
        held.unlock();
        // Keeps everything from the first newline on and puts the dead process's id in front of
        // it.
        content = pid + content.mid(content.indexOf('\n'));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    SingleInstance next(home);
    // The lock names a process that no longer runs, so the claim takes it over.
    EXPECT_EQ(next.claim(), Claim::Acquired);
}

} // namespace
} // namespace plumbrook
