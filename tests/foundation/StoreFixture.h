#pragma once

#include "TestSupport.h"

#include "foundation/files/FileUtility.h"
#include "foundation/store/PersistenceController.h"
#include "foundation/store/ProjectListDataSourceImpl.h"
#include "platform/notifications/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace plumbrook::test {

/**
 * The tests' own notification centre, apart from the app's. It lives until the process ends:
 * work that outlives its screen may still post to it.
 */
inline NotificationCenter &notificationCenter()
{
    static NotificationCenter center;
    return center;
}

/** A fresh in-memory store with a data source over it, and an empty Documents folder. */
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetDocuments();
        if (storeOnFile) {
            static int files = 0;
            storeFilePath = QDir(home()).filePath(QStringLiteral("fixture-store-%1.sqlite").arg(++files));
            store = PersistenceController::openStore(storeFilePath);
            ASSERT_NE(store, nullptr);
        } else {
            store = PersistenceController::openInMemoryStore();
        }
        dataSource = std::make_shared<ProjectListDataSourceImpl>(store, FileUtility::shared());
    }

    QString createProject(const QString &title = QStringLiteral("Site"))
    {
        CreateProjectInfo info;
        info.title = title;
        return await(dataSource->createProject(info)).value();
    }

    QString createIssue(const QString &projectId)
    {
        return await(dataSource->createIssue(projectId, std::nullopt, std::nullopt, std::nullopt)).value();
    }

    /** Runs literal SQL on the store, for rows and triggers that tests need. */
    template <std::size_t N>
    void execute(const char (&sql)[N])
    {
        await(store->perform([&sql](StoreConnection &connection) { connection.execute(sql); }));
    }

    static QImage photo(int width, int height, QImage::Format format = QImage::Format_RGB32)
    {
        QImage image(width, height, format);
        image.fill(QColor(200, 120, 40));
        return image;
    }

    static QString documentPath(const char *folder, const QString &name)
    {
        return FileUtility::shared().documentPath(folder, name);
    }

    static QStringList filesIn(const char *folder)
    {
        return QDir(FileUtility::shared().userDocumentDirectory() + QLatin1Char('/') + QLatin1String(folder))
            .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    static void writeFile(const QString &path, const QByteArray &content = QByteArrayLiteral("x"))
    {
        FileUtility::createParentDirectoryIfNeeded(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    static bool isUuid(const QString &text)
    {
        static const QRegularExpression pattern(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        return pattern.match(text).hasMatch();
    }

    /** Set before SetUp(): the store is a file of the test's own, which another program can lock. */
    bool storeOnFile = false;
    QString storeFilePath;
    std::shared_ptr<ObjectStore> store;
    std::shared_ptr<ProjectListDataSourceImpl> dataSource;
    /** What the screens under test post and hear. */
    NotificationCenter &notifications = notificationCenter();
};

} // namespace plumbrook::test
