/*
 * Checks where the app keeps its state and how it guards those folders. The first test looks at
 * the live paths under the test home. The next two call prepareRoot and makeOwnFolder on scratch
 * folders inside a QTemporaryDir, one table case per loop pass, with SCOPED_TRACE naming the case.
 * The last test plants a link and relies on rerunOnSameHome, so that a second run starts with the
 * link already in place.
 */
#include "TestSupport.h"

#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace plumbrook {
namespace {

TEST(AppPaths, AllStateLivesUnderPlumbrookHomeAndTheTemporaryFolderIsPrivate)
{
    ASSERT_TRUE(AppPaths::ensureCreated());
    const QString home = QDir(test::home()).absolutePath();
    EXPECT_EQ(AppPaths::root(), home);
    // Each path must sit strictly below home; the appended slash keeps a sibling whose name merely
    // starts with home's name from passing.
    for (const QString &path : {AppPaths::documents(), AppPaths::temporary(), AppPaths::storeFile(), AppPaths::keyValueFile()})
        EXPECT_TRUE(path.startsWith(home + QLatin1Char('/'))) << path.toStdString();
    EXPECT_TRUE(QFileInfo(AppPaths::documents()).isDir());
    // Qt's User bits mirror whichever class the running user falls in, so they are masked off;
    // what remains must be exactly the owner's rwx, so a 0700 folder passes while 0755 leaves
    // group and other bits and fails.
    EXPECT_EQ(QFileInfo(AppPaths::temporary()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(AppPaths, OnlyAFolderTheAppMadeOrThatHoldsOnlyItsStateIsMarkedAndModesAreKept)
{
    QTemporaryDir parent;
    // open is 0755 plus the User bits, because permissions() reports those for the folder's owner;
    // including them lets the comparison below be exact.
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    struct Case
    {
        const char *name;
        QStringList files; // relative paths written before; empty list: an empty folder
        bool exists;
        bool own;
    };
    // Only the app's own state counts as its own: a stray holiday.jpg, or a Documents file outside
    // images, makes a folder the user's even when app files sit beside it.
    const QList<Case> cases = {
        {"missing", {}, false, true},
        {"empty", {}, true, true},
        {"an earlier state", {QStringLiteral("Tarnwick.sqlite"), QStringLiteral("preferences.json"),
                              QStringLiteral("Documents/images/A.jpeg"), QStringLiteral("tmp/report.pdf")}, true, true},
        {"a folder of the user's", {QStringLiteral("holiday.jpg"), QStringLiteral("Documents/images/A.jpeg")}, true, false},
        {"a user's Documents", {QStringLiteral("Tarnwick.sqlite"), QStringLiteral("Documents/letter.odt")}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = parent.filePath(QString::fromLatin1(c.name));
        if (c.exists) {
            ASSERT_TRUE(QDir().mkpath(path));
            ASSERT_TRUE(QFile::setPermissions(path, open));
        }
        for (const QString &file : c.files) {
            QDir().mkpath(QFileInfo(path + QLatin1Char('/') + file).absolutePath());
            QFile written(path + QLatin1Char('/') + file);
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(AppPaths::prepareRoot(path), c.own);
        EXPECT_EQ(QFile::exists(path + QStringLiteral("/.plumbrook-home")), c.own);
        // An existing folder keeps the open mode even when it is claimed; a folder that
        // prepareRoot makes itself comes out owner-only, reported as owner and User rwx.
        EXPECT_EQ(QFileInfo(path).permissions(), c.exists ? open : (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                    | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
        // In the own cases the second call meets the marker written by the first, and in the other
        // cases it must still refuse.
        EXPECT_EQ(AppPaths::prepareRoot(path), c.own) << "the same answer on the next launch";
    }
}

TEST(AppPaths, TheAppsOwnFoldersReplaceALinkInTheirPlaceAndLeaveWhatItPointsAt)
{
    QTemporaryDir parent;
    const QString elsewhere = parent.filePath(QStringLiteral("elsewhere"));
    const QString kept = elsewhere + QStringLiteral("/report.pdf");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not the app's");
    }
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions open = owner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> plant;
        bool made;
        /** The folder's mode afterwards, as far as the group's and others' bits go. */
        QFile::Permissions mode;
    };
    const std::vector<Case> cases = {
        {"missing", [](const QString &) {}, true, owner},
        {"a link to a folder", [&](const QString &path) { ASSERT_TRUE(QFile::link(elsewhere, path)); }, true, owner},
        {"a dangling link", [&](const QString &path) { ASSERT_TRUE(QFile::link(parent.filePath(QStringLiteral("gone")), path)); }, true, owner},
        {"a folder already there keeps its mode", [&](const QString &path) {
             ASSERT_TRUE(QDir().mkpath(path));
             ASSERT_TRUE(QFile::setPermissions(path, open));
         }, true, open},
        {"a file in its place is left alone", [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }, false, {}},
    };
    // Group and other bits only; masking with owner | groupAndOthers drops the User bits, so
    // missing must come out exactly 0700 and the existing folder exactly 0755.
    const QFile::Permissions groupAndOthers = open & ~owner;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = parent.filePath(QStringLiteral("tmp-%1").arg(n++));
        c.plant(path);
        EXPECT_EQ(AppPaths::makeOwnFolder(path), c.made);
        const QFileInfo info(path);
        // No case may leave a link behind, not even the file case, where nothing is made.
        EXPECT_FALSE(info.isSymLink());
        EXPECT_EQ(info.isDir(), c.made);
        if (c.made) {
            EXPECT_EQ(info.permissions() & (owner | groupAndOthers), c.mode);
        }
        // After every case the linked folder still holds only its one file with unchanged bytes,
        // so nothing was written, deleted or emptied through a link.
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("not the app's"));
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("report.pdf")});
    }
}

// Every user of the temporary folder (the report, the backup, the launch cleanup) gets the app's own.
TEST(AppPaths, AtLaunchALinkInPlaceOfTheTemporaryFolderIsReplacedByAPrivateFolder)
{
    const QString elsewhere = test::home() + QStringLiteral("/elsewhere");
    const QString temporary = test::home() + QStringLiteral("/tmp");
    // The first pass plants the link and expects a second run on the same home to succeed; only
    // that run's launch code meets the link, and the checks below run there.
    if (!test::isRerun()) {
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        QDir(temporary).removeRecursively();
        ASSERT_TRUE(QFile::link(elsewhere, temporary));
        EXPECT_EQ(test::rerunOnSameHome(), 0);
        // The folder the link pointed at stays empty, so the rerun put nothing into it.
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        return;
    }
    EXPECT_EQ(AppPaths::temporary(), temporary);
    EXPECT_FALSE(QFileInfo(temporary).isSymLink());
    EXPECT_TRUE(QFileInfo(temporary).isDir());
    EXPECT_EQ(QFileInfo(temporary).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
} // namespace plumbrook
