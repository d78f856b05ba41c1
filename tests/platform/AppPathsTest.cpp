#include "TestSupport.h"

#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFileInfo>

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

} // namespace
} // namespace plumbrook
