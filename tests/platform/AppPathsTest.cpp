#include "TestSupport.h"

#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

TEST(AppPaths, AllStateLivesUnderPlumbrookHomeAndTheTemporaryFolderIsPrivate)
{
    ASSERT_TRUE(AppPaths::ensureCreated());
    const QString home = QDir(test::home()).absolutePath();
    EXPECT_EQ(AppPaths::root(), home);
    for (const QString &path : {AppPaths::documents(), AppPaths::temporary(), AppPaths::storeFile(), AppPaths::keyValueFile()})
        EXPECT_TRUE(path.startsWith(home + QLatin1Char('/'))) << path.toStdString();
    EXPECT_TRUE(QFileInfo(AppPaths::documents()).isDir());
    EXPECT_EQ(QFileInfo(AppPaths::temporary()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(AppPaths, OnlyAFolderTheAppMadeOrThatHoldsOnlyItsStateIsMarkedAndModesAreKept)
{
    QTemporaryDir parent;
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    struct Case
    {
        const char *name;
        QStringList files; // relative paths written before; empty list: an empty folder
        bool exists;
        bool own;
    };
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
        EXPECT_EQ(QFileInfo(path).permissions(), c.exists ? open : (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                    | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
        EXPECT_EQ(AppPaths::prepareRoot(path), c.own) << "the same answer on the next launch";
    }
}

} // namespace
} // namespace plumbrook
