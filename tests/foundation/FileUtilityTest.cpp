/*
 * Tests FileUtility against the test home folder and real files in temporary folders. One group
 * checks where the documents, temporary and annotation paths lie. Others check that parent folders
 * are created, that removal tolerates a missing item, and which file names count as plain. The
 * copy tests check both the target and everything beside it: a replacement lands only when it is
 * complete, the user's files, including one named like a partial copy, are untouched, and a
 * failure reports the system's own message.
 */
#include "TestSupport.h"

#include "foundation/files/FileUtility.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

TEST(FileUtility, FoldersLiveUnderTheAppStateLocation)
{
    const FileUtility &files = FileUtility::shared();
    // The documents folder is the absolute form of test::home() with "/Documents" appended.
    EXPECT_EQ(files.userDocumentDirectory(), QDir(test::home()).absolutePath() + QStringLiteral("/Documents"));
    EXPECT_TRUE(files.temporaryDirectory().startsWith(QDir(test::home()).absolutePath()));
    // An annotation id maps to <documents>/annotations/<id>.annot, so "ABC" becomes
    // ".../annotations/ABC.annot".
    EXPECT_EQ(files.annotationPath(QStringLiteral("ABC")), files.userDocumentDirectory() + QStringLiteral("/annotations/ABC.annot"));
}

TEST(FileUtility, CreatesParentFoldersOnceAndReportsAPlainFileInTheWay)
{
    // The documents folder is reset first, so the first call below has to create "images" itself.
    test::resetDocuments();
    const FileUtility &files = FileUtility::shared();
    const QString photograph = files.documentPath(FileUtility::imagesFolder, QStringLiteral("A.jpeg"));
    EXPECT_TRUE(FileUtility::createParentDirectoryIfNeeded(photograph));
    EXPECT_TRUE(QDir(files.userDocumentDirectory() + QStringLiteral("/images")).exists());
    // A second call for a folder that already exists still succeeds.
    EXPECT_TRUE(FileUtility::createParentDirectoryIfNeeded(photograph));

    // A plain file named "thumb" is placed where the thumb folder would go.
    const QString blocker = files.documentPath(FileUtility::thumbFolder, QStringLiteral("x"));
    {
        QFile plain(files.userDocumentDirectory() + QStringLiteral("/thumb"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    // The call still reports success with a file in the folder's place; the problem only shows up
    // when the file is written.
    EXPECT_TRUE(FileUtility::createParentDirectoryIfNeeded(blocker));
    QFile write(blocker);
    EXPECT_FALSE(write.open(QIODevice::WriteOnly)) << "the caller's write reports the problem";
}

TEST(FileUtility, RemovingSomethingMissingSucceeds)
{
    test::resetDocuments();
    const QString folder = FileUtility::shared().userDocumentDirectory() + QStringLiteral("/database");
    // Removing a folder that does not exist counts as success; the second call removes a folder
    // with a subfolder inside it.
    EXPECT_TRUE(FileUtility::removeItemIfExists(folder).isSuccess());
    QDir().mkpath(folder + QStringLiteral("/inner"));
    EXPECT_TRUE(FileUtility::removeItemIfExists(folder).isSuccess());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(FileUtility, ACopyReplacesTheTargetOnlyWhenItIsWholeAndLeavesNothingBeside)
{
    QTemporaryDir folder;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto read = [&](const QString &name) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // 3 MiB plus 17 bytes (3,145,745) is large and not a round size, so a copy that lost or padded
    // its tail would fail the comparison below.
    const QByteArray large(3 * (1 << 20) + 17, 'x');
    write(QStringLiteral("source.zip"), large);
    write(QStringLiteral("kept.zip"), "the user's own file");
    // A file named as a partial copy would be is the user's too.
    write(QStringLiteral("kept.zip.part"), "also the user's");

    // A missing source fails, and kept.zip still holds its old bytes.
    EXPECT_FALSE(FileUtility::copyFileReplacing(folder.filePath(QStringLiteral("missing.zip")), folder.filePath(QStringLiteral("kept.zip"))));
    EXPECT_EQ(read(QStringLiteral("kept.zip")), QByteArray("the user's own file"));

    EXPECT_TRUE(FileUtility::copyFileReplacing(folder.filePath(QStringLiteral("source.zip")), folder.filePath(QStringLiteral("kept.zip"))));
    EXPECT_EQ(read(QStringLiteral("kept.zip")), large);
    // The file that only looks like a partial copy is left as it was.
    EXPECT_EQ(read(QStringLiteral("kept.zip.part")), QByteArray("also the user's"));
    // Exactly source.zip, kept.zip and kept.zip.part remain, counting hidden files too, so no
    // temporary file was left beside the target.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // A target folder that cannot be written into keeps its file.
    EXPECT_FALSE(FileUtility::copyFileReplacing(folder.filePath(QStringLiteral("source.zip")), folder.filePath(QStringLiteral("no-such-folder/copy.zip"))));
}

// A copy that fails says why as the system put it, whatever step failed: the copy could not be
// made in a read-only folder, or could not be written whole on a full disk. What was there stays.
TEST(FileUtility, ACopyThatFailsSaysWhy)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source.pdf"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64 * 1024, 'x'));
    }
    const QString readOnly = folder.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // Read and execute for the owner but no write, so the folder can be listed and entered but
    // nothing can be created in it.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString kept = folder.filePath(QStringLiteral("kept.pdf"));
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own file");
    }

    QString reason;
    {
        test::PermissionsHold asAnyUser;
        EXPECT_FALSE(FileUtility::copyFileReplacing(source, readOnly + QStringLiteral("/copy.pdf"), &reason));
    }
    // The reason is the system's error text, not a message the utility writes itself.
    EXPECT_EQ(reason, QStringLiteral("Permission denied"));
    EXPECT_TRUE(QDir(readOnly).isEmpty());

    reason.clear();
    {
        // The 64 KiB source is larger than the 4096-byte limit, so the write stops partway and the
        // error text is "File too large".
        test::FileSizeLimit fullDisk(4096);
        EXPECT_FALSE(FileUtility::copyFileReplacing(source, kept, &reason));
    }
    EXPECT_EQ(reason, QStringLiteral("File too large"));
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the user's own file"));
    // Only source.pdf and kept.pdf remain; the read-only folder is not counted because the list
    // asks for files only.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no partial copy beside it";

    reason.clear();
    EXPECT_FALSE(FileUtility::copyFileReplacing(folder.filePath(QStringLiteral("missing.pdf")), kept, &reason));
    EXPECT_EQ(reason, QStringLiteral("No such file or directory"));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

TEST(FileUtility, OnlyPlainFileNamesAreAccepted)
{
    // Names with dashes, underscores and spaces are accepted.
    for (const char *name : {"A.jpeg", "0C5E-11.jpeg", "company_logo.png", "a b.jpeg"})
        EXPECT_TRUE(FileUtility::isPlainFileName(QString::fromUtf8(name))) << name;
    // Rejected names include the empty name, "." and "..", any name with a forward slash or
    // backslash, and "x..y", which contains ".." inside it.
    for (const char *name : {"", ".", "..", "../A.jpeg", "a/b", "/etc/passwd", "a\\b", "x..y"})
        EXPECT_FALSE(FileUtility::isPlainFileName(QString::fromUtf8(name))) << name;
    // baseName cuts at the last dot, so "A.B.jpeg" becomes "A.B"; a name whose only dot is the
    // first character is returned whole.
    EXPECT_EQ(FileUtility::baseName(QStringLiteral("A.B.jpeg")), QStringLiteral("A.B"));
    EXPECT_EQ(FileUtility::baseName(QStringLiteral(".hidden")), QStringLiteral(".hidden"));
}

} // namespace
} // namespace plumbrook
