#include "StoreFixture.h"

#include "foundation/files/FileUtility.h"
#include "foundation/repositories/KeptChanges.h"
#include "foundation/workers/ResourceCleanupWorker.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTimeZone>

namespace plumbrook {
namespace {

using test::await;

/** A photograph-like file name, as the app makes them. */
QString uuidName(const char *extension = ".jpeg")
{
    return newUuidString() + QLatin1String(extension);
}

QStringList filesUnder(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    names.sort();
    return names;
}

/**
 * The cleanup over a store file that an earlier launch created (as in normal use), on the
 * test's own home, with a clock the test sets. That launch's cleanup has marked the empty
 * Documents folders as the store's.
 */
class CleanupWorker : public test::StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        store = madeAtAnEarlierLaunch();
        dataSource = std::make_shared<ProjectListDataSourceImpl>(store, FileUtility::shared());
        environment = CleanupEnvironment::of(FileUtility::shared());
        ASSERT_TRUE(environment.ownHome);
        environment.now = [this] { return now; };
        ASSERT_TRUE(run());
        QDir(environment.quarantine).removeRecursively();
    }

    /** A new store file, closed and opened again as the next launch does. */
    std::shared_ptr<ObjectStore> madeAtAnEarlierLaunch()
    {
        const QString path = storeFolder.filePath(QStringLiteral("cleanup-%1.sqlite").arg(newUuidString()));
        PersistenceController::openStore(path)->shutdown();
        auto opened = PersistenceController::openStore(path);
        EXPECT_EQ(opened->openedAtVersion(), PersistenceController::schemaVersion);
        return opened;
    }

    /** A folder's files, its identity file aside. */
    static QStringList filesIn(const char *folder)
    {
        QStringList files = StoreFixture::filesIn(folder);
        files.removeAll(QLatin1String(FileUtility::storeIdentityFile));
        return files;
    }

    static int identityOf(ObjectStore &over)
    {
        return await(over.perform([](StoreConnection &connection) { return connection.applicationId(); }));
    }

    static QString folderPath(const char *folder)
    {
        return FileUtility::shared().userDocumentDirectory() + QLatin1Char('/') + QLatin1String(folder);
    }

    /** The identity file's text in each of the three folders, "-" where there is none. */
    static QStringList folderIdentities()
    {
        QStringList identities;
        for (const char *folder : {FileUtility::imagesFolder, FileUtility::thumbFolder, FileUtility::annotationsFolder}) {
            QFile file(folderPath(folder) + QLatin1Char('/') + QLatin1String(FileUtility::storeIdentityFile));
            identities.append(file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QStringLiteral("-"));
        }
        return identities;
    }

    /** Documents as an earlier version left it: no folder says whose files it holds. */
    static void unmarkFolders()
    {
        for (const char *folder : {FileUtility::imagesFolder, FileUtility::thumbFolder, FileUtility::annotationsFolder})
            QFile::remove(folderPath(folder) + QLatin1Char('/') + QLatin1String(FileUtility::storeIdentityFile));
    }

    std::shared_ptr<ResourceCleanupWorkerImpl> worker(std::shared_ptr<ObjectStore> over = nullptr)
    {
        return std::make_shared<ResourceCleanupWorkerImpl>(over ? over : store, nullptr, environment);
    }

    TaskResult<CleanupStatistics> run(std::shared_ptr<ObjectStore> over = nullptr)
    {
        return await(worker(std::move(over))->cleanupObsoleteResources());
    }

    static QString annotationsPath() { return FileUtility::shared().userDocumentDirectory() + QStringLiteral("/annotations"); }

    /** A file written an hour ago: long before any run of the worker. */
    static void writeOldFile(const char *folder, const QString &name)
    {
        const QString path = documentPath(folder, name);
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

    /** `count` old photograph files, the first `named` of them with rows. */
    QStringList photographs(int count, int named)
    {
        const QString projectId = createProject();
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names.append(uuidName());
            writeOldFile(FileUtility::imagesFolder, names.last());
            if (i < named)
                addPhotographRow(projectId, names.last());
        }
        names.sort();
        return names;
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

    QTemporaryDir storeFolder;
    CleanupEnvironment environment;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
};

TEST_F(CleanupWorker, RowsThatLostTheirOwnerGoAndTheirFilesMoveToTheQuarantine)
{
    const QString kept = createProject(QStringLiteral("Kept"));
    const QString gone = createProject(QStringLiteral("Gone"));
    const QString keptName = uuidName();
    const QString goneName = uuidName();
    addPhotographRow(kept, keptName);
    addPhotographRow(gone, goneName);
    writeOldFile(FileUtility::imagesFolder, keptName);
    writeOldFile(FileUtility::imagesFolder, goneName);
    ASSERT_TRUE(await(dataSource->deleteProjects({gone})));

    test::LogCapture log;
    const TaskResult<CleanupStatistics> result = run();
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value(), (CleanupStatistics{1, 2, 0, 1, 0, 0, {}, {}}));
    EXPECT_EQ(rows("issues"), 1);
    EXPECT_EQ(rows("images"), 1);
    EXPECT_EQ(filesIn(FileUtility::imagesFolder), QStringList({keptName}));
    EXPECT_EQ(filesUnder(environment.quarantine), QStringList({QStringLiteral("20260301-120000/images/") + goneName}));
    EXPECT_EQ(log.messages().mid(log.messages().indexOf(QStringLiteral("Cleanup Complete - Statistics:"))),
              QStringList({QStringLiteral("Cleanup Complete - Statistics:"), QStringLiteral("Total images in CoreData: 1"),
                           QStringLiteral("Total images in images folder: 2"),
                           QStringLiteral("Total thumb images in thumb folder: 0"), QStringLiteral("Deleted images count: 1"),
                           QStringLiteral("Deleted thumb images count: 0")}));
    EXPECT_EQ(log.count(QStringLiteral("Cleaning up obsolete resources")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Moved 1 unreferenced files to ")));
}

TEST_F(CleanupWorker, ADrawingGoesWithItsThumbnailUnlessARowStillNamesItsPhotograph)
{
    const QString projectId = createProject();
    const QString live = uuidName(), stale = uuidName(), dead = uuidName(), lone = uuidName(), removed = uuidName();
    addPhotographRow(projectId, live, live);
    addPhotographRow(projectId, stale); // its thumbnail update never reached the store
    for (const QString &name : {live, stale}) {
        writeOldFile(FileUtility::imagesFolder, name);
        writeOldFile(FileUtility::thumbFolder, name);
    }
    writeOldFile(FileUtility::thumbFolder, dead);
    writeOldFile(FileUtility::imagesFolder, lone); // an orphan photograph without a thumbnail
    for (const QString &name : {live, stale, dead, lone, removed})
        writeOldFile(FileUtility::annotationsFolder, FileUtility::baseName(name) + QStringLiteral(".annot"));
    writeOldFile(FileUtility::imagesFolder, QStringLiteral(".hidden"));

    const CleanupStatistics statistics = run().value();
    EXPECT_EQ(statistics, (CleanupStatistics{2, 3, 3, 1, 2, 1, {}, {}}));
    const auto drawing = [](const QString &name) { return FileUtility::baseName(name) + QStringLiteral(".annot"); };
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    EXPECT_EQ(filesIn(FileUtility::imagesFolder), sorted({QStringLiteral(".hidden"), live, stale}));
    EXPECT_EQ(filesIn(FileUtility::thumbFolder), QStringList({live}));
    EXPECT_EQ(filesIn(FileUtility::annotationsFolder), sorted({drawing(live), drawing(stale), drawing(lone), drawing(removed)}));
    const QString batch = QStringLiteral("20260301-120000/");
    EXPECT_EQ(filesUnder(environment.quarantine),
              sorted({batch + QStringLiteral("images/") + lone, batch + QStringLiteral("thumb/") + stale,
                      batch + QStringLiteral("thumb/") + dead, batch + QStringLiteral("annotations/") + drawing(dead)}));
}

TEST_F(CleanupWorker, MostOrAllPhotographsOrphanedGoToTheQuarantine)
{
    struct Case
    {
        const char *name;
        int files;
        int named;
    };
    const QList<Case> cases = {
        {"all of them", 7, 0},
        {"most of them", 21, 7},
        {"half of them", 10, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QStringList names = photographs(c.files, c.named);
        const CleanupStatistics statistics = run().value();
        EXPECT_TRUE(statistics.skipped.isEmpty()) << statistics.skipped.toStdString();
        EXPECT_EQ(statistics.deletedImages, c.files - c.named);
        EXPECT_EQ(filesIn(FileUtility::imagesFolder).size(), c.named);
        EXPECT_EQ(filesUnder(environment.quarantine).size(), c.files - c.named);
    }
}

TEST_F(CleanupWorker, DeletingTheOnlyProjectMovesAllItsFilesToTheQuarantineAtTheNextLaunch)
{
    const QString projectId = createProject();
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        names.append(uuidName());
        addPhotographRow(projectId, names.last(), names.last());
        writeOldFile(FileUtility::imagesFolder, names.last());
        writeOldFile(FileUtility::thumbFolder, names.last());
        writeOldFile(FileUtility::annotationsFolder, FileUtility::baseName(names.last()) + QStringLiteral(".annot"));
    }
    ASSERT_TRUE(await(dataSource->deleteProjects({projectId})));

    const CleanupStatistics statistics = run().value();
    EXPECT_EQ(statistics, (CleanupStatistics{0, 3, 3, 3, 3, 3, {}, {}}));
    EXPECT_EQ(rows("issues"), 0);
    EXPECT_EQ(rows("images"), 0);
    for (const char *folder : {FileUtility::imagesFolder, FileUtility::thumbFolder, FileUtility::annotationsFolder})
        EXPECT_TRUE(filesIn(folder).isEmpty()) << folder;
    EXPECT_EQ(filesUnder(environment.quarantine).size(), 9);
}

TEST_F(CleanupWorker, AStoreMissingEmptyOrNewKeepsEveryFile)
{
    struct Case
    {
        const char *name;
        std::function<std::shared_ptr<ObjectStore>(const QString &path)> open;
    };
    const QList<Case> cases = {
        {"missing", [](const QString &path) { return PersistenceController::openStore(path); }},
        {"empty",
         [](const QString &path) {
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.close();
             return PersistenceController::openStore(path);
         }},
        {"new, in memory", [](const QString &) { return PersistenceController::openInMemoryStore(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QStringList names = photographs(7, 0);
        writeOldFile(FileUtility::thumbFolder, names.first());
        auto over = c.open(storeFolder.filePath(newUuidString() + QStringLiteral(".sqlite")));
        ASSERT_NE(over, nullptr);
        test::LogCapture log;
        const CleanupStatistics statistics = run(over).value();
        EXPECT_EQ(statistics.skipped, QStringLiteral("the store was created at this launch"));
        EXPECT_TRUE(log.contains(QStringLiteral("Files left alone: the store was created at this launch")));
        EXPECT_EQ(filesIn(FileUtility::imagesFolder), names);
        EXPECT_EQ(filesIn(FileUtility::thumbFolder).size(), 1);
        EXPECT_TRUE(filesUnder(environment.quarantine).isEmpty());
    }
}

TEST_F(CleanupWorker, AStoreLostAndMadeAgainNeverTakesTheOldOnesFilesForOrphans)
{
    struct Case
    {
        const char *name;
        /** Documents as an earlier version left it, before folders said whose files they hold. */
        bool unmarked;
    };
    for (const Case &c : {Case{"folders marked by the lost store", false}, Case{"folders from before identities", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QStringList lost = photographs(5, 5);
        if (c.unmarked)
            unmarkFolders();
        const QStringList before = folderIdentities();
        store->shutdown();

        // Its files deleted: the next launch makes a new store, and the one after runs over it.
        const QString path = storeFolder.filePath(newUuidString() + QStringLiteral(".sqlite"));
        auto made = PersistenceController::openStore(path);
        EXPECT_EQ(run(made).value().skipped, QStringLiteral("the store was created at this launch"));
        made->shutdown();
        store = PersistenceController::openStore(path);
        EXPECT_NE(identityOf(*store), 0);
        // The user goes on: a photograph of the new store's in the same folder.
        dataSource = std::make_shared<ProjectListDataSourceImpl>(store, FileUtility::shared());
        const QString added = uuidName();
        writeOldFile(FileUtility::imagesFolder, added);
        addPhotographRow(createProject(), added);

        for (int launch = 2; launch <= 3; ++launch) {
            SCOPED_TRACE(launch);
            test::LogCapture log;
            const CleanupStatistics statistics = run().value();
            EXPECT_EQ(statistics.deletedImages, 0);
            ASSERT_FALSE(statistics.foldersLeftAlone.isEmpty());
            EXPECT_TRUE(statistics.foldersLeftAlone.constFirst().startsWith(folderPath(FileUtility::imagesFolder)));
            EXPECT_TRUE(log.contains(c.unmarked ? QStringLiteral("carries no store identity") : QStringLiteral("holds the files of another store")));
            QStringList expected = lost + QStringList{added};
            expected.sort();
            EXPECT_EQ(filesIn(FileUtility::imagesFolder), expected);
            EXPECT_TRUE(filesUnder(environment.quarantine).isEmpty());
            EXPECT_EQ(folderIdentities().constFirst(), before.constFirst()) << "the folder is not taken over";
        }
    }
}

TEST_F(CleanupWorker, AStoreFromBeforeIdentitiesAdoptsItsOwnDocumentsOnce)
{
    struct Case
    {
        const char *name;
        /** A photograph that no row of this store ever named: another store's. */
        bool foreignPhotograph;
    };
    for (const Case &c : {Case{"every photograph named by its rows", false}, Case{"a photograph it never named", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString kept = uuidName(), gone = uuidName(), foreign = uuidName();
        addPhotographRow(createProject(), kept, kept);
        const QString goneProject = createProject();
        addPhotographRow(goneProject, gone, gone);
        for (const QString &name : {kept, gone}) {
            writeOldFile(FileUtility::imagesFolder, name);
            writeOldFile(FileUtility::thumbFolder, name);
            writeOldFile(FileUtility::annotationsFolder, FileUtility::baseName(name) + QStringLiteral(".annot"));
        }
        if (c.foreignPhotograph)
            writeOldFile(FileUtility::imagesFolder, foreign);
        // As an earlier version left them: neither the store nor the folders carry an identity.
        await(store->perform([](StoreConnection &connection) { connection.setApplicationId(0); }));
        unmarkFolders();
        ASSERT_TRUE(await(dataSource->deleteProjects({goneProject})));

        const CleanupStatistics statistics = run().value();
        const int identity = identityOf(*store);
        EXPECT_NE(identity, 0) << "given once, at the first run";
        if (!c.foreignPhotograph) {
            EXPECT_EQ(statistics, (CleanupStatistics{1, 2, 2, 1, 1, 1, {}, {}}));
            EXPECT_EQ(folderIdentities(), QStringList(3, QString::number(identity)));
            EXPECT_EQ(filesIn(FileUtility::imagesFolder), QStringList({kept}));
            // Adopted for good: a later orphan goes at a later launch.
            const QString later = uuidName();
            writeOldFile(FileUtility::imagesFolder, later);
            now = now.addDays(1);
            EXPECT_EQ(run().value().deletedImages, 1);
            EXPECT_EQ(identityOf(*store), identity);
        } else {
            // The photographs stay where another store's may be; thumbnails and drawings that
            // only this store's rows ever named are still its own.
            EXPECT_EQ(statistics, (CleanupStatistics{1, 3, 2, 0, 1, 1, {}, statistics.foldersLeftAlone}));
            EXPECT_EQ(statistics.foldersLeftAlone.size(), 1);
            const QString marked = QString::number(identity);
            EXPECT_EQ(folderIdentities(), QStringList({QStringLiteral("-"), marked, marked}));
            QStringList all = {kept, gone, foreign};
            all.sort();
            EXPECT_EQ(filesIn(FileUtility::imagesFolder), all);
            EXPECT_EQ(filesIn(FileUtility::thumbFolder), QStringList({kept}));
        }
    }
}

TEST_F(CleanupWorker, ADeletedProjectsRowsAndFilesGoWhileRowsThatNameAMissingOwnerStayWithTheirs)
{
    const QString kept = uuidName(), gone = uuidName(), noProject = uuidName(), noIssue = uuidName();
    addPhotographRow(createProject(), kept);
    const QString goneProject = createProject();
    addPhotographRow(goneProject, gone);
    // Written by something other than the app: an issue and a photograph naming owners that are not there.
    const QString strayIssue = addPhotographRow(createProject(), noProject);
    const QString strayPhotographIssue = addPhotographRow(createProject(), noIssue);
    for (const QString &name : {kept, gone, noProject, noIssue})
        writeOldFile(FileUtility::imagesFolder, name);
    execute("PRAGMA foreign_keys = OFF");
    await(store->perform([&](StoreConnection &connection) {
        connection.prepare("UPDATE IssueListItemDataModel SET project_id = 'P-missing' WHERE issue_id = ?1").bindAll(strayIssue).run();
        connection.prepare("UPDATE IssueImageDataModel SET issue_id = 'I-missing' WHERE issue_id = ?1").bindAll(strayPhotographIssue).run();
    }));
    execute("PRAGMA foreign_keys = ON");
    ASSERT_TRUE(await(dataSource->deleteProjects({goneProject})));

    test::LogCapture log;
    const CleanupStatistics statistics = run().value();
    EXPECT_TRUE(log.contains(QStringLiteral("Rows that name a missing owner left alone: a row of")));
    EXPECT_EQ(rows("issues"), 3) << "the deleted project's issue goes, the stray one stays";
    EXPECT_EQ(rows("images"), 3);
    EXPECT_EQ(statistics.deletedImages, 1);
    EXPECT_EQ(filesUnder(environment.quarantine), QStringList({QStringLiteral("20260301-120000/images/") + gone}));
    QStringList left = {kept, noProject, noIssue};
    left.sort();
    EXPECT_EQ(filesIn(FileUtility::imagesFolder), left);
}

TEST_F(CleanupWorker, ARowThatNamesItsFileByAPathNeverLosesIt)
{
    for (const bool absolute : {false, true}) {
        SCOPED_TRACE(absolute ? "absolute path" : "relative path");
        SetUp();
        const QString projectId = createProject();
        const QString name = uuidName();
        writeOldFile(FileUtility::imagesFolder, name);
        const QString location = absolute ? documentPath(FileUtility::imagesFolder, name) : QStringLiteral("images/") + name;
        addPhotographRow(projectId, location);
        const QString other = uuidName();
        writeOldFile(FileUtility::imagesFolder, other);
        addPhotographRow(projectId, other);

        const CleanupStatistics statistics = run().value();
        EXPECT_TRUE(statistics.skipped.contains(location)) << statistics.skipped.toStdString();
        EXPECT_TRUE(QFile::exists(documentPath(FileUtility::imagesFolder, name)));
        EXPECT_TRUE(filesUnder(environment.quarantine).isEmpty());
    }
}

TEST_F(CleanupWorker, OnlyTheAppsOwnRegularFilesMoveNeverFoldersLinksOrWhatLiesBehindThem)
{
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(uuidName());
    writeFile(outsideFile, "the user's");
    const QString images = FileUtility::shared().userDocumentDirectory() + QStringLiteral("/images");
    const QString folderName = newUuidString() + QStringLiteral(".jpeg"); // a folder named like a photograph
    writeFile(images + QLatin1Char('/') + folderName + QStringLiteral("/inside.jpeg"));
    writeFile(images + QLatin1Char('/') + QStringLiteral("holiday.jpg"));
    const QString link = uuidName();
    ASSERT_TRUE(QFile::link(outsideFile, images + QLatin1Char('/') + link));
    const QString orphan = uuidName();
    writeOldFile(FileUtility::imagesFolder, orphan);
    for (const QString &name : {folderName + QStringLiteral("/inside.jpeg"), QStringLiteral("holiday.jpg")}) {
        QFile file(images + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    addPhotographRow(createProject(), uuidName());

    const CleanupStatistics statistics = run().value();
    EXPECT_TRUE(statistics.skipped.isEmpty()) << statistics.skipped.toStdString();
    EXPECT_EQ(statistics.deletedImages, 1);
    EXPECT_EQ(filesUnder(environment.quarantine), QStringList({QStringLiteral("20260301-120000/images/") + orphan}));
    EXPECT_TRUE(QFile::exists(images + QLatin1Char('/') + folderName + QStringLiteral("/inside.jpeg")));
    EXPECT_TRUE(QFile::exists(images + QStringLiteral("/holiday.jpg")));
    EXPECT_TRUE(QFileInfo(images + QLatin1Char('/') + link).isSymLink());
    EXPECT_TRUE(QFile::exists(outsideFile));
}

TEST_F(CleanupWorker, AFolderThatIsALinkOrAHomeThatIsNotTheAppsIsLeftAlone)
{
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(uuidName());
    writeFile(outsideFile, "the user's");
    addPhotographRow(createProject(), uuidName());
    const QString thumbs = FileUtility::shared().userDocumentDirectory() + QStringLiteral("/thumb");
    ASSERT_TRUE(QDir(thumbs).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), thumbs));
    const QString orphan = uuidName();
    writeOldFile(FileUtility::imagesFolder, orphan);
    {
        QFile file(outsideFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }

    const CleanupStatistics linked = run().value();
    EXPECT_EQ(linked.skipped, thumbs + QStringLiteral(" is a link or not a folder"));
    EXPECT_TRUE(QFile::exists(outsideFile));
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QFileInfo(outsideFile).fileName()}))
        << "nothing written through the link";
    EXPECT_TRUE(QFile::exists(documentPath(FileUtility::imagesFolder, orphan)));

    QFile::remove(thumbs);
    environment.ownHome = false;
    EXPECT_EQ(run().value().skipped, QStringLiteral("the state folder does not carry the app's marker"));
    EXPECT_TRUE(QFile::exists(documentPath(FileUtility::imagesFolder, orphan)));
    EXPECT_FALSE(QFileInfo::exists(thumbs)) << "nothing is made in a folder the app did not make";
}

TEST_F(CleanupWorker, TheQuarantineKeepsARunForThirtyDays)
{
    addPhotographRow(createProject(), uuidName());
    const QString orphan = uuidName();
    writeOldFile(FileUtility::imagesFolder, orphan);
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(QStringLiteral("kept"));
    writeFile(outsideFile);
    ASSERT_TRUE(run().value().skipped.isEmpty());
    const QString batch = environment.quarantine + QStringLiteral("/20260301-120000");
    ASSERT_TRUE(QFile::link(outsideFile, batch + QStringLiteral("/images/link")));

    now = now.addDays(29);
    ASSERT_TRUE(run());
    EXPECT_EQ(filesUnder(environment.quarantine).size(), 2) << "29 days on, the run is still there";

    now = now.addDays(2);
    test::LogCapture log;
    ASSERT_TRUE(run());
    EXPECT_FALSE(QFileInfo::exists(batch));
    EXPECT_TRUE(QFile::exists(outsideFile)) << "a link in the quarantine is removed, never followed";
    EXPECT_TRUE(log.contains(QStringLiteral("Purged the quarantine of")));
}

TEST_F(CleanupWorker, FilesNewerThanTheRowsItReadAreLeftAlone)
{
    addPhotographRow(createProject(), uuidName());
    writeFile(documentPath(FileUtility::imagesFolder, uuidName()));
    writeFile(documentPath(FileUtility::thumbFolder, uuidName()));
    const CleanupStatistics statistics = run().value();
    EXPECT_EQ(statistics, (CleanupStatistics{1, 1, 1, 0, 0, 0, {}, {}}));
    EXPECT_EQ(filesIn(FileUtility::imagesFolder).size(), 1);
    EXPECT_EQ(filesIn(FileUtility::thumbFolder).size(), 1);
}

TEST_F(CleanupWorker, AThumbnailWhoseRowIsKeptForTheStoreStaysWhereItIs)
{
    const QString photograph = uuidName();
    const QString unnamed = uuidName();
    addPhotographRow(createProject(), photograph);
    writeOldFile(FileUtility::imagesFolder, photograph);
    writeOldFile(FileUtility::thumbFolder, photograph);
    writeOldFile(FileUtility::thumbFolder, unnamed);
    // The row that names the thumbnail waits in the kept changes: a busy store could not take it.
    QTemporaryDir keptFolder;
    environment.keptChanges = keptFolder.filePath(QLatin1String(KeptChanges::fileName));
    KeptChanges kept(environment.keptChanges);
    kept.keepThumbnail(newUuidString(), photograph);
    kept.keepThumbnail(newUuidString(), std::nullopt);

    const CleanupStatistics statistics = run().value();
    EXPECT_EQ(statistics.deletedThumbs, 1);
    EXPECT_EQ(filesIn(FileUtility::thumbFolder), QStringList({photograph}));
    EXPECT_EQ(filesUnder(environment.quarantine), QStringList({QStringLiteral("20260301-120000/thumb/") + unnamed}));
}

TEST_F(CleanupWorker, MissingFoldersCountAsEmpty)
{
    for (const char *folder : {FileUtility::imagesFolder, FileUtility::thumbFolder, FileUtility::annotationsFolder})
        ASSERT_TRUE(QDir(folderPath(folder)).removeRecursively());
    EXPECT_EQ(run().value(), CleanupStatistics{});
}

TEST_F(CleanupWorker, AFailedOrphanPassTouchesNoFile)
{
    const QString gone = createProject();
    addPhotographRow(gone, uuidName());
    const QString unnamed = uuidName();
    writeOldFile(FileUtility::imagesFolder, unnamed);
    ASSERT_TRUE(await(dataSource->deleteProjects({gone})));
    execute("CREATE TRIGGER locked BEFORE DELETE ON IssueListItemDataModel BEGIN SELECT RAISE(ABORT, 'locked'); END");

    test::LogCapture log;
    EXPECT_FALSE(run());
    EXPECT_TRUE(QFile::exists(documentPath(FileUtility::imagesFolder, unnamed)));
    EXPECT_TRUE(filesUnder(environment.quarantine).isEmpty());
    EXPECT_EQ(rows("images"), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("Cleanup Complete")));
}

} // namespace
} // namespace plumbrook
