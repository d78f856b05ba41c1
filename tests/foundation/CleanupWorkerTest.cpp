#include "StoreFixture.h"

#include "foundation/workers/ResourceCleanupWorker.h"

namespace plumbrook {
namespace {

using test::await;

class CleanupWorker : public test::StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        worker = std::make_shared<ResourceCleanupWorkerImpl>(store, nullptr);
    }

    /** A file written an hour ago: long before any run of the worker. */
    void writeOldFile(const char *folder, const QString &name)
    {
        const QString path = folder == nullptr ? FileUtility::shared().annotationPath(name) : documentPath(folder, name);
        writeFile(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }

    /** A photograph row named `name` on a new issue of a project. */
    QString addPhotographRow(const QString &projectId, const QString &name, const std::optional<QString> &thumb = std::nullopt)
    {
        const QString issueId = createIssue(projectId);
        await(store->perform([&](StoreConnection &connection) {
            connection
                .prepare("INSERT INTO IssueImageDataModel (image_id, issue_id, location, thumb_location, created_at) "
                         "VALUES (?1, ?2, ?3, ?4, 0)")
                .bindAll(newUuidString(), issueId, name, thumb)
                .run();
        }));
        return issueId;
    }

    int rows(const char *table)
    {
        return await(store->perform([table](StoreConnection &connection) {
            Statement count = QLatin1String(table) == QLatin1String("issues")
                ? connection.prepare("SELECT COUNT(*) FROM IssueListItemDataModel")
                : connection.prepare("SELECT COUNT(*) FROM IssueImageDataModel");
            count.step();
            return int(count.integer(0));
        }));
    }

    std::shared_ptr<ResourceCleanupWorkerImpl> worker;
};

TEST_F(CleanupWorker, RowsAndFilesThatLostTheirOwnerGo)
{
    const QString kept = createProject(QStringLiteral("Kept"));
    const QString gone = createProject(QStringLiteral("Gone"));
    addPhotographRow(kept, QStringLiteral("KEPT.jpeg"));
    addPhotographRow(gone, QStringLiteral("GONE.jpeg"));
    writeOldFile(FileUtility::imagesFolder, QStringLiteral("KEPT.jpeg"));
    writeOldFile(FileUtility::imagesFolder, QStringLiteral("GONE.jpeg"));
    ASSERT_TRUE(await(dataSource->deleteProjects({gone})));

    test::LogCapture log;
    const TaskResult<CleanupStatistics> result = await(worker->cleanupObsoleteResources());
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value(), (CleanupStatistics{1, 2, 0, 1, 0}));
    EXPECT_EQ(rows("issues"), 1);
    EXPECT_EQ(rows("images"), 1);
    EXPECT_EQ(filesIn(FileUtility::imagesFolder), QStringList({QStringLiteral("KEPT.jpeg")}));
    EXPECT_EQ(log.messages().mid(log.messages().indexOf(QStringLiteral("Cleanup Complete - Statistics:"))),
              QStringList({QStringLiteral("Cleanup Complete - Statistics:"), QStringLiteral("Total images in CoreData: 1"),
                           QStringLiteral("Total images in images folder: 2"),
                           QStringLiteral("Total thumb images in thumb folder: 0"), QStringLiteral("Deleted images count: 1"),
                           QStringLiteral("Deleted thumb images count: 0")}));
    EXPECT_EQ(log.count(QStringLiteral("Cleaning up obsolete resources")), 1);
}

TEST_F(CleanupWorker, ThumbnailsGoWithTheirDrawingOnlyWhenThePhotographIsUnreferenced)
{
    const QString projectId = createProject();
    addPhotographRow(projectId, QStringLiteral("LIVE.jpeg"), QStringLiteral("LIVE.jpeg"));
    addPhotographRow(projectId, QStringLiteral("STALE.jpeg")); // its thumbnail update never reached the store
    for (const char *name : {"LIVE.jpeg", "STALE.jpeg"}) {
        writeOldFile(FileUtility::imagesFolder, QLatin1String(name));
        writeOldFile(FileUtility::thumbFolder, QLatin1String(name));
    }
    writeOldFile(FileUtility::thumbFolder, QStringLiteral("DEAD.jpeg"));
    writeOldFile(FileUtility::imagesFolder, QStringLiteral("LONE.jpeg"));
    for (const char *base : {"LIVE", "STALE", "DEAD", "LONE"})
        writeOldFile(nullptr, QLatin1String(base));
    writeOldFile(FileUtility::imagesFolder, QStringLiteral(".hidden"));

    const CleanupStatistics statistics = await(worker->cleanupObsoleteResources()).value();
    EXPECT_EQ(statistics, (CleanupStatistics{2, 3, 3, 1, 2}));
    EXPECT_EQ(filesIn(FileUtility::imagesFolder),
              QStringList({QStringLiteral(".hidden"), QStringLiteral("LIVE.jpeg"), QStringLiteral("STALE.jpeg")}));
    EXPECT_EQ(filesIn(FileUtility::thumbFolder), QStringList({QStringLiteral("LIVE.jpeg")}));
    EXPECT_EQ(filesIn(FileUtility::annotationsFolder),
              QStringList({QStringLiteral("LIVE.annot"), QStringLiteral("LONE.annot"), QStringLiteral("STALE.annot")}))
        << "a drawing stays while its photograph is named, and a lone photograph's drawing is not looked at";
}

TEST_F(CleanupWorker, FilesNewerThanTheRowsItReadAreLeftAlone)
{
    writeFile(documentPath(FileUtility::imagesFolder, QStringLiteral("JUST-WRITTEN.jpeg")));
    writeFile(documentPath(FileUtility::thumbFolder, QStringLiteral("JUST-WRITTEN.jpeg")));
    const CleanupStatistics statistics = await(worker->cleanupObsoleteResources()).value();
    EXPECT_EQ(statistics, (CleanupStatistics{0, 1, 1, 0, 0}));
    EXPECT_EQ(filesIn(FileUtility::imagesFolder).size(), 1);
    EXPECT_EQ(filesIn(FileUtility::thumbFolder).size(), 1);
}

TEST_F(CleanupWorker, MissingFoldersCountAsEmpty)
{
    EXPECT_EQ(await(worker->cleanupObsoleteResources()).value(), CleanupStatistics{});
}

TEST_F(CleanupWorker, AFailedOrphanPassTouchesNoFile)
{
    const QString gone = createProject();
    addPhotographRow(gone, QStringLiteral("GONE.jpeg"));
    writeOldFile(FileUtility::imagesFolder, QStringLiteral("UNNAMED.jpeg"));
    ASSERT_TRUE(await(dataSource->deleteProjects({gone})));
    execute("CREATE TRIGGER locked BEFORE DELETE ON IssueListItemDataModel BEGIN SELECT RAISE(ABORT, 'locked'); END");

    test::LogCapture log;
    EXPECT_FALSE(await(worker->cleanupObsoleteResources()));
    EXPECT_EQ(filesIn(FileUtility::imagesFolder), QStringList({QStringLiteral("UNNAMED.jpeg")}));
    EXPECT_EQ(rows("images"), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("Cleanup Complete")));
}

} // namespace
} // namespace plumbrook
