/*
 * Checks the resource cleanup worker against real store files and the test's own Documents
 * folders. The worker removes rows left without an owner and moves photographs, thumbnails and
 * drawings that no row names into a quarantine batch named from its clock. It also deletes what
 * the app's whole-file writer left of cut-off writes, and it leaves files alone whenever it cannot
 * tell they are the store's. The CleanupWorker fixture opens a store as an earlier launch would,
 * runs the worker once so the three folders carry the store's identity, and empties the
 * quarantine. Each test then writes rows and files, runs the worker with the fixture's clock, and
 * checks the statistics, the log lines and which files remain where.
 */
#include "StoreFixture.h"

#include "foundation/files/FileUtility.h"
#include "foundation/repositories/KeptChanges.h"
#include "foundation/workers/ResourceCleanupWorker.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WholeFileLeftovers.h"
#include "platform/paths/AppPaths.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimeZone>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

namespace plumbrook {
namespace {

using test::await;

/** A photograph-like file name, as the app makes them. */
QString uuidName(const char *extension = ".jpeg")
{
    // A new UUID string followed by the extension, ".jpeg" unless told otherwise; names of this
    // shape look like the app's photographs to the worker.
    return newUuidString() + QLatin1String(extension);
}

QStringList filesUnder(const QString &folder)
{
    QStringList names;
    // Walks every file under the folder and its subfolders, hidden and system ones and links to
    // files included. Names are made relative to the folder and sorted, so comparisons do not
    // depend on directory order; a moved photograph shows as "<batch>/images/<name>".
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    names.sort();
    return names;
}

/** Ends this process, as a crash would, the moment any of its threads renames a file. */
void crashAtTheNextRename()
{
    // Classic BPF over seccomp_data: load the syscall number, then compare it with rename
    // (renameat where the platform has no rename), renameat and renameat2. A match jumps to the
    // kill and anything else falls through to allow. The true offsets count instructions skipped:
    // from the first compare, 2 lands on the kill, as does 1 from the second and 0 from the third,
    // whose false offset of 1 reaches the allow.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_rename
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 2, 0),
#else
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // The kernel requires no-new-privileges before an unprivileged process may install a seccomp
    // filter.
    ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
    // The thread-sync flag puts the filter on every thread of the process, so a rename made by a
    // worker thread ends the process too.
    ASSERT_EQ(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program), 0);
}

/** Sets the modification time of `path` `seconds` ago (it need not be a regular file). */
void age(const QString &path, int seconds)
{
    QFile file(path);
    // Opened read-write because setFileTime needs an open file; a failure ends the calling test
    // through ASSERT.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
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
        // A second process of a case works on the first one's state: it makes none of its own.
        if (test::isRerun())
            return;
        StoreFixture::SetUp();
        // Made afresh on each SetUp call, so a case that calls SetUp again gets a store of its
        // own.
        store = madeAtAnEarlierLaunch();
        dataSource = std::make_shared<ProjectListDataSourceImpl>(store, FileUtility::shared());
        environment = CleanupEnvironment::of(FileUtility::shared());
        ASSERT_TRUE(environment.ownHome);
        // Captures this, so a test that moves now (usually by whole days between runs) moves the
        // worker's clock, and with it the next batch's name.
        environment.now = [this] { return now; };
        // This first run must succeed before any test body runs; the folders it marks are what
        // later runs compare identities against.
        ASSERT_TRUE(run());
        // Anything that first run set aside is cleared, so each test's quarantine starts empty.
        QDir(environment.quarantine).removeRecursively();
    }

    /** A new store file, closed and opened again as the next launch does. */
    std::shared_ptr<ObjectStore> madeAtAnEarlierLaunch()
    {
        // A fresh UUID in the file name keeps each SetUp call from reopening an earlier case's
        // store.
        const QString path = storeFolder.filePath(QStringLiteral("cleanup-%1.sqlite").arg(newUuidString()));
        // Opening and shutting down first leaves a store file on disk, so the second open is of an
        // existing store and the worker does not take it as created at this launch.
        PersistenceController::openStore(path)->shutdown();
        auto opened = PersistenceController::openStore(path);
        EXPECT_EQ(opened->openedAtVersion(), PersistenceController::schemaVersion);
        return opened;
    }

    /** A folder's files, its identity file aside. */
    static QStringList filesIn(const char *folder)
    {
        QStringList files = StoreFixture::filesIn(folder);
        // Dropping the identity file leaves only the content files, so an emptied folder compares
        // equal to an empty list.
        files.removeAll(QLatin1String(FileUtility::storeIdentityFile));
        return files;
    }

    static int identityOf(ObjectStore &over)
    {
        // The SQLite application id of the store, which the worker writes into each folder's
        // identity file; the fixture's tests treat 0 as no identity yet.
        return await(over.perform([](StoreConnection &connection) { return connection.applicationId(); }));
    }

    static QString folderPath(const char *folder)
    {
        return FileUtility::shared().userDocumentDirectory() + QLatin1Char('/') + QLatin1String(folder);
    }

    /** The identity in each of the three folders' identity files, "-" where there is none. */
    static QStringList folderIdentities()
    {
        QStringList identities;
        for (const char *folder : {FileUtility::imagesFolder, FileUtility::thumbFolder, FileUtility::annotationsFolder}) {
            QFile file(folderPath(folder) + QLatin1Char('/') + QLatin1String(FileUtility::storeIdentityFile));
            // Only the first line is read: the identity, trimmed of its newline.
            identities.append(file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine().trimmed()) : QStringLiteral("-"));
        }
        return identities;
    }

    /** Documents as an earlier version left it: no folder says whose files it holds. */
    static void unmarkFolders()
    {
        // Removing the identity files makes the folders look as they did before folders said whose
        // files they hold.
        for (const char *folder : {FileUtility::imagesFolder, FileUtility::thumbFolder, FileUtility::annotationsFolder})
            QFile::remove(folderPath(folder) + QLatin1Char('/') + QLatin1String(FileUtility::storeIdentityFile));
    }

    std::shared_ptr<ResourceCleanupWorkerImpl> worker(std::shared_ptr<ObjectStore> over = nullptr)
    {
        // Runs over the fixture's store unless another is given; the second argument is passed as
        // null.
        return std::make_shared<ResourceCleanupWorkerImpl>(over ? over : store, nullptr, environment);
    }

    TaskResult<CleanupStatistics> run(std::shared_ptr<ObjectStore> over = nullptr)
    {
        // await blocks until the cleanup future ends, so the caller sees the finished statistics
        // or the failure.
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
        // An hour-old file is older than any rows the run reads, so the worker considers it;
        // FilesNewerThanTheRowsItReadAreLeftAlone shows that a fresh file is left.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }

    /** A photograph row named `name` on a new issue of a project. */
    QString addPhotographRow(const QString &projectId, const QString &name, const std::optional<QString> &thumb = std::nullopt)
    {
        // Each row gets a new issue of its own, so one project can hold several photographs.
        const QString issueId = createIssue(projectId);
        // thumb_location takes the optional thumbnail name; a row given none names no thumbnail,
        // which is how the tests leave a thumbnail unnamed.
        await(store->perform([&](StoreConnection &connection) {
            connection
                .prepare("INSERT INTO IssueImageDataModel (image_id, issue_id, location, thumb_location, created_at) "
                         "VALUES (?1, ?2, ?3, ?4, 0)")
                .bindAll(newUuidString(), issueId, name, thumb)
                .run();
        }));
        // The issue id is returned so that a test can later point the issue, or its photograph
        // row, somewhere else.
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
            // Only the first `named` files get rows, and the rest are orphans from the start;
            // photographs(21, 7) gives 14 orphans.
            if (i < named)
                addPhotographRow(projectId, names.last());
        }
        // Sorted, so the result compares directly with the sorted folder listings.
        names.sort();
        return names;
    }

    int rows(const char *table)
    {
        return await(store->perform([table](StoreConnection &connection) {
            // Any table name other than "issues" counts photograph rows.
            Statement count = QLatin1String(table) == QLatin1String("issues")
                ? connection.prepare("SELECT COUNT(*) FROM IssueListItemDataModel")
                : connection.prepare("SELECT COUNT(*) FROM IssueImageDataModel");
            count.step();
            return int(count.integer(0));
        }));
    }

    QTemporaryDir storeFolder;
    CleanupEnvironment environment;
    // A fixed clock: the first run's batch folder is this time formatted as yyyyMMdd-HHmmss, which
    // the expected quarantine paths spell out.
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
    // Deleting the project leaves its issue and photograph rows for the worker's orphan pass,
    // which removes them in the run below.
    ASSERT_TRUE(await(dataSource->deleteProjects({gone})));

    test::LogCapture log;
    const TaskResult<CleanupStatistics> result = run();
    ASSERT_TRUE(result);
    // The first five numbers follow the log lines checked below: photographs the rows name,
    // photographs in the folder, thumbnails in the folder, photographs moved and thumbnails moved.
    // Here the gone project's rows are removed, which leaves 1 named photograph of the 2 files,
    // and the other file is moved.
    EXPECT_EQ(result.value(), (CleanupStatistics{1, 2, 0, 1, 0, 0, {}, {}}));
    EXPECT_EQ(rows("issues"), 1);
    EXPECT_EQ(rows("images"), 1);
    EXPECT_EQ(filesIn(FileUtility::imagesFolder), QStringList({keptName}));
    // A moved file keeps its folder's name inside the batch folder under the quarantine.
    EXPECT_EQ(filesUnder(environment.quarantine), QStringList({QStringLiteral("20260301-120000/images/") + goneName}));
    // Everything from the statistics header on, in order, so a line added or reordered there fails
    // the test.
    EXPECT_EQ(log.messages().mid(log.messages().indexOf(QStringLiteral("Cleanup Complete - Statistics:"))),
              QStringList({QStringLiteral("Cleanup Complete - Statistics:"), QStringLiteral("Total images in CoreData: 1"),
                           QStringLiteral("Total images in images folder: 2"),
                           QStringLiteral("Total thumb images in thumb folder: 0"), QStringLiteral("Deleted images count: 1"),
                           QStringLiteral("Deleted thumb images count: 0")}));
    EXPECT_EQ(log.count(QStringLiteral("Cleaning up obsolete resources")), 1);
    // The message goes on to name the batch's folder after this text.
    EXPECT_TRUE(log.contains(QStringLiteral("Moved 1 unreferenced files to ")));
}

TEST_F(CleanupWorker, ADrawingGoesWithItsThumbnailUnlessARowStillNamesItsPhotograph)
{
    const QString projectId = createProject();
    const QString live = uuidName(), stale = uuidName(), dead = uuidName(), lone = uuidName(), removed = uuidName();
    // live's row names its thumbnail, while stale's names only its photograph.
    addPhotographRow(projectId, live, live);
    addPhotographRow(projectId, stale); // its thumbnail update never reached the store
    for (const QString &name : {live, stale}) {
        writeOldFile(FileUtility::imagesFolder, name);
        writeOldFile(FileUtility::thumbFolder, name);
    }
    writeOldFile(FileUtility::thumbFolder, dead);
    writeOldFile(FileUtility::imagesFolder, lone); // an orphan photograph without a thumbnail
    // removed has nothing but its drawing.
    for (const QString &name : {live, stale, dead, lone, removed})
        writeOldFile(FileUtility::annotationsFolder, FileUtility::baseName(name) + QStringLiteral(".annot"));
    // A hidden file in the photographs folder is neither counted nor moved.
    writeOldFile(FileUtility::imagesFolder, QStringLiteral(".hidden"));

    const CleanupStatistics statistics = run().value();
    // Traced: 2 photographs named (live, stale) and 3 in the folder (live, stale, lone); 3
    // thumbnails (live, stale, dead). Moved are 1 photograph (lone), 2 thumbnails (stale's, which
    // its row does not name, and dead) and 1 drawing (dead's, with its thumbnail). Stale's drawing
    // stays because a row still names its photograph; lone's and removed's have no thumbnail to go
    // with.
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
        // Each case starts over with a new store and an empty quarantine.
        SetUp();
        const QStringList names = photographs(c.files, c.named);
        const CleanupStatistics statistics = run().value();
        // Even when every photograph is orphaned, the run goes ahead instead of skipping.
        EXPECT_TRUE(statistics.skipped.isEmpty()) << statistics.skipped.toStdString();
        // With 21 files and 7 rows, 14 are moved and 7 stay.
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
    // Removing the only project leaves rows with no owner, and the run below removes every one of
    // them.
    ASSERT_TRUE(await(dataSource->deleteProjects({projectId})));

    const CleanupStatistics statistics = run().value();
    // No rows are left; 3 files of each kind are found and all are moved, so the quarantine holds
    // 9 files.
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
             // A zero-byte file where the store should be.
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
        // Seven orphans that a run over the fixture's store would move.
        const QStringList names = photographs(7, 0);
        writeOldFile(FileUtility::thumbFolder, names.first());
        // Each case opens its own store at a fresh path; nothing is there until it is opened.
        auto over = c.open(storeFolder.filePath(newUuidString() + QStringLiteral(".sqlite")));
        ASSERT_NE(over, nullptr);
        test::LogCapture log;
        const CleanupStatistics statistics = run(over).value();
        // All three kinds of store count as made at this launch, so the worker names that reason
        // and touches nothing.
        EXPECT_EQ(statistics.skipped, QStringLiteral("the store was created at this launch"));
        EXPECT_TRUE(log.contains(QStringLiteral("Files left alone: the store was created at this launch")));
        EXPECT_EQ(filesIn(FileUtility::imagesFolder), names);
        EXPECT_EQ(filesIn(FileUtility::thumbFolder).size(), 1);
        EXPECT_TRUE(filesUnder(environment.quarantine).isEmpty());
    }
}

TEST_F(CleanupWorker, AStoreLostAndMadeAgainLeavesTheOldOnesFilesAndCleansItsOwnAtEveryLaunch)
{
    struct Case
    {
        const char *name;
        /** Documents as an earlier version left it, before folders said whose files they hold. */
        bool unmarked;
    };
    // The case decides whether the lost store's folders still carry its identity or no identity at
    // all.
    for (const Case &c : {Case{"folders marked by the lost store", false}, Case{"folders from before identities", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The lost store's photographs, one with its thumbnail and drawing, and one that no row of
        // it named any more: none of them ever named by the store made next.
        QStringList lost = photographs(4, 3);
        // photographs(4, 3) gives four old files, three of them named by the lost store's rows;
        // the first also gets a thumbnail and a drawing.
        writeOldFile(FileUtility::thumbFolder, lost.first());
        writeOldFile(FileUtility::annotationsFolder, FileUtility::baseName(lost.first()) + QStringLiteral(".annot"));
        if (c.unmarked)
            unmarkFolders();
        // The lost store is shut, and its file is not opened again in this case.
        store->shutdown();
        const auto lostFilesStay = [&] {
            for (const QString &name : std::as_const(lost))
                EXPECT_TRUE(QFile::exists(documentPath(FileUtility::imagesFolder, name))) << name.toStdString();
            EXPECT_TRUE(QFile::exists(documentPath(FileUtility::thumbFolder, lost.first())));
            EXPECT_TRUE(QFile::exists(documentPath(FileUtility::annotationsFolder, FileUtility::baseName(lost.first()) + QStringLiteral(".annot"))));
        };

        // Its files deleted: the next launch makes a new store, and the one after runs over it.
        const QString path = storeFolder.filePath(newUuidString() + QStringLiteral(".sqlite"));
        // Opened at a path with no file, so the first run over this store skips.
        auto made = PersistenceController::openStore(path);
        EXPECT_EQ(run(made).value().skipped, QStringLiteral("the store was created at this launch"));
        // Its identity is read before it is shut, to compare with the folders after the next run.
        const int identity = identityOf(*made);
        made->shutdown();
        // Opened again over its own file, it is now a store from an earlier launch, so the next
        // run acts.
        store = PersistenceController::openStore(path);
        dataSource = std::make_shared<ProjectListDataSourceImpl>(store, FileUtility::shared());
        // A day later each time, so every run gets its own batch name.
        now = now.addDays(1);
        CleanupStatistics second = run().value();
        // No rows yet; 4 photographs and 1 thumbnail are found and none is moved, because the lost
        // store's files are left for good whether or not their folders were marked.
        EXPECT_EQ(second, (CleanupStatistics{0, 4, 1, 0, 0, 0, {}, {}}));
        lostFilesStay();
        // That run wrote the new store's identity into all three folders.
        EXPECT_EQ(folderIdentities(), QStringList(3, QString::number(identity))) << "the new store's folders now";

        // The user goes on: a project with a photograph, its thumbnail and drawing, deleted
        // again; a photograph kept; an import cut off by a crash, which left a file and no row.
        const QString keptName = uuidName(), goneName = uuidName(), cutOff = uuidName();
        addPhotographRow(createProject(), keptName, keptName);
        const QString goneProject = createProject();
        addPhotographRow(goneProject, goneName, goneName);
        for (const QString &name : {keptName, goneName}) {
            writeOldFile(FileUtility::imagesFolder, name);
            writeOldFile(FileUtility::thumbFolder, name);
            writeOldFile(FileUtility::annotationsFolder, FileUtility::baseName(name) + QStringLiteral(".annot"));
        }
        writeOldFile(FileUtility::imagesFolder, cutOff);
        // The gone project's rows stay until the next run's orphan pass.
        ASSERT_TRUE(await(dataSource->deleteProjects({goneProject})));

        for (int launch = 3; launch <= 4; ++launch) {
            SCOPED_TRACE(launch);
            now = now.addDays(1);
            test::LogCapture log;
            const CleanupStatistics statistics = run().value();
            EXPECT_TRUE(statistics.foldersLeftAlone.isEmpty()) << statistics.foldersLeftAlone.join(QLatin1Char('\n')).toStdString();
            // No run takes the folders for another store's.
            EXPECT_FALSE(log.contains(QStringLiteral("another store")));
            if (launch == 3) {
                // Traced: 1 row (kept's) after the orphan pass; 7 photographs (4 lost, kept, gone,
                // cutOff) and 3 thumbnails (the first lost one's, kept's, gone's). Moved are 2
                // photographs (gone, cutOff), plus 1 thumbnail and 1 drawing (gone's). cutOff goes
                // although no row named it, while the lost files that were there when this store
                // took over stay.
                EXPECT_EQ(statistics, (CleanupStatistics{1, 7, 3, 2, 1, 1, {}, {}}));
                // The batch is named from the clock of this launch.
                const QString batch = now.toString(QStringLiteral("yyyyMMdd-HHmmss/"));
                QStringList moved = {batch + QStringLiteral("images/") + goneName, batch + QStringLiteral("images/") + cutOff,
                                     batch + QStringLiteral("thumb/") + goneName,
                                     batch + QStringLiteral("annotations/") + FileUtility::baseName(goneName) + QStringLiteral(".annot")};
                moved.sort();
                EXPECT_EQ(filesUnder(environment.quarantine), moved);
            } else {
                // With gone's and cutOff's files moved, 5 photographs and 2 thumbnails remain and
                // nothing moves.
                EXPECT_EQ(statistics, (CleanupStatistics{1, 5, 2, 0, 0, 0, {}, {}})) << "nothing more to move";
            }
            lostFilesStay();
            EXPECT_TRUE(QFile::exists(documentPath(FileUtility::imagesFolder, keptName)));
            EXPECT_TRUE(QFile::exists(documentPath(FileUtility::thumbFolder, keptName)));
        }
    }
}

TEST_F(CleanupWorker, AStoreFromBeforeIdentitiesCleansItsDocumentsWhateverStrayFileTheyHold)
{
    struct Case
    {
        const char *name;
        /** A photograph that no row of this store names: an import cut off long ago, or another store's. */
        bool strayPhotograph;
    };
    // The case adds, or does not add, a photograph that no row of this store names.
    for (const Case &c : {Case{"every photograph named by its rows", false}, Case{"a stray photograph", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString kept = uuidName(), gone = uuidName(), later = uuidName(), stray = uuidName();
        addPhotographRow(createProject(), kept, kept);
        const QString goneProject = createProject();
        addPhotographRow(goneProject, gone, gone);
        const QString laterProject = createProject();
        addPhotographRow(laterProject, later, later);
        for (const QString &name : {kept, gone, later}) {
            writeOldFile(FileUtility::imagesFolder, name);
            writeOldFile(FileUtility::thumbFolder, name);
            writeOldFile(FileUtility::annotationsFolder, FileUtility::baseName(name) + QStringLiteral(".annot"));
        }
        if (c.strayPhotograph)
            writeOldFile(FileUtility::imagesFolder, stray);
        // As an earlier version left them: neither the store nor the folders carry an identity.
        await(store->perform([](StoreConnection &connection) { connection.setApplicationId(0); }));
        unmarkFolders();
        // Deleted before the first run, so the project's rows are still there for that run to see
        // and remove.
        ASSERT_TRUE(await(dataSource->deleteProjects({goneProject})));
        // The three paths that a photograph, its thumbnail and its drawing take in this launch's
        // batch.
        const auto movedOf = [this](const QString &name) {
            const QString batch = now.toString(QStringLiteral("yyyyMMdd-HHmmss/"));
            return QStringList{batch + QStringLiteral("annotations/") + FileUtility::baseName(name) + QStringLiteral(".annot"),
                               batch + QStringLiteral("images/") + name, batch + QStringLiteral("thumb/") + name};
        };
        // The stray photograph adds one to every count of photographs in the folder and is never
        // moved.
        const qsizetype strays = c.strayPhotograph ? 1 : 0;

        // The first launch: the deleted project's files go, the stray stays.
        const CleanupStatistics first = run().value();
        const int identity = identityOf(*store);
        EXPECT_NE(identity, 0) << "given once, at the first run";
        // Traced: 2 rows left (kept, later), 3 photographs plus the stray, and 3 thumbnails;
        // gone's photograph, thumbnail and drawing are moved, one of each.
        EXPECT_EQ(first, (CleanupStatistics{2, 3 + strays, 3, 1, 1, 1, {}, {}}));
        // The first run gives the store an identity and writes it into all three folders.
        EXPECT_EQ(folderIdentities(), QStringList(3, QString::number(identity)));
        QStringList moved = movedOf(gone);

        // A project deleted after it: all its files go at the next launch, the stray still stays.
        ASSERT_TRUE(await(dataSource->deleteProjects({laterProject})));
        for (int launch = 2; launch <= 3; ++launch) {
            SCOPED_TRACE(launch);
            now = now.addDays(1);
            const CleanupStatistics statistics = run().value();
            // The identity stays the same on every later run.
            EXPECT_EQ(identityOf(*store), identity);
            if (launch == 2) {
                // At launch 2, later's rows go and its three files move into the new batch.
                EXPECT_EQ(statistics, (CleanupStatistics{1, 2 + strays, 2, 1, 1, 1, {}, {}}));
                moved += movedOf(later);
            } else {
                // At launch 3 only kept is left and nothing moves; the stray, never named by a
                // row, still stays.
                EXPECT_EQ(statistics, (CleanupStatistics{1, 1 + strays, 1, 0, 0, 0, {}, {}}));
            }
            moved.sort();
            // Earlier launches' batches stay in the quarantine beside new ones, which is why moved
            // keeps growing.
            EXPECT_EQ(filesUnder(environment.quarantine), moved);
            QStringList left = {kept};
            if (c.strayPhotograph)
                left.append(stray);
            left.sort();
            EXPECT_EQ(filesIn(FileUtility::imagesFolder), left);
            EXPECT_EQ(filesIn(FileUtility::thumbFolder), QStringList({kept}));
        }
    }
}

TEST_F(CleanupWorker, FilesFollowTheRowsHoweverTheyWereWritten)
{
    // A lost store's photograph, left for good when this store took the folders over.
    const QString inherited = uuidName();
    // Written while the folders carry no identity, so the first run below leaves it for good.
    writeOldFile(FileUtility::imagesFolder, inherited);
    unmarkFolders();
    // This run takes the unmarked folders over and moves nothing.
    ASSERT_TRUE(run());
    ASSERT_TRUE(filesUnder(environment.quarantine).isEmpty());

    // A tool writes a row that names it: the store's from then on. And deletes a row of the
    // store's own photograph outright, without the app's orphan pass.
    const QString own = uuidName();
    writeOldFile(FileUtility::imagesFolder, own);
    const QString projectId = createProject();
    // Rows now name both the store's own file and the inherited one.
    addPhotographRow(projectId, own);
    addPhotographRow(projectId, inherited);
    now = now.addDays(1);
    // While the rows name them, nothing moves.
    EXPECT_EQ(run().value().deletedImages, 0);
    // The rows go straight through SQL, so no project deletion or orphan pass is involved.
    execute("DELETE FROM IssueImageDataModel");

    now = now.addDays(1);
    EXPECT_EQ(run().value().deletedImages, 2) << "both were named by a row of the store, and no row names them now";
    EXPECT_TRUE(filesIn(FileUtility::imagesFolder).isEmpty());

    // An identity file that is not the app's is taken as another store's: nothing in the folder is lost.
    const QString another = uuidName();
    writeOldFile(FileUtility::imagesFolder, another);
    // An identity file whose content is not a number.
    writeFile(folderPath(FileUtility::imagesFolder) + QLatin1Char('/') + QLatin1String(FileUtility::storeIdentityFile), "not a number");
    now = now.addDays(1);
    // Two runs on, nothing has moved and the file stays.
    EXPECT_EQ(run().value().deletedImages, 0);
    now = now.addDays(1);
    EXPECT_EQ(run().value().deletedImages, 0);
    EXPECT_EQ(filesIn(FileUtility::imagesFolder), QStringList({another}));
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
    // With foreign keys off, the updates below can point rows at owners that do not exist; the
    // keys are back on before the project deletion.
    execute("PRAGMA foreign_keys = OFF");
    await(store->perform([&](StoreConnection &connection) {
        // The issue now names a project that is not there.
        connection.prepare("UPDATE IssueListItemDataModel SET project_id = 'P-missing' WHERE issue_id = ?1").bindAll(strayIssue).run();
        // The photograph row now names an issue that is not there.
        connection.prepare("UPDATE IssueImageDataModel SET issue_id = 'I-missing' WHERE issue_id = ?1").bindAll(strayPhotographIssue).run();
    }));
    execute("PRAGMA foreign_keys = ON");
    ASSERT_TRUE(await(dataSource->deleteProjects({goneProject})));

    test::LogCapture log;
    const CleanupStatistics statistics = run().value();
    // The worker logs the rows it finds with a missing owner and leaves them.
    EXPECT_TRUE(log.contains(QStringLiteral("Rows that name a missing owner left alone: a row of")));
    EXPECT_EQ(rows("issues"), 3) << "the deleted project's issue goes, the stray one stays";
    // There were four photograph rows before the run, and only gone's goes.
    EXPECT_EQ(rows("images"), 3);
    EXPECT_EQ(statistics.deletedImages, 1);
    // Only the deleted project's file moves; the files of rows with missing owners stay with their
    // rows.
    EXPECT_EQ(filesUnder(environment.quarantine), QStringList({QStringLiteral("20260301-120000/images/") + gone}));
    QStringList left = {kept, noProject, noIssue};
    left.sort();
    EXPECT_EQ(filesIn(FileUtility::imagesFolder), left);
}

TEST_F(CleanupWorker, ARowThatNamesItsFileByAPathNeverLosesIt)
{
    // The same check runs with a relative and with an absolute path in the row.
    for (const bool absolute : {false, true}) {
        SCOPED_TRACE(absolute ? "absolute path" : "relative path");
        SetUp();
        const QString projectId = createProject();
        const QString name = uuidName();
        writeOldFile(FileUtility::imagesFolder, name);
        // The row names the file by a path instead of a bare file name.
        const QString location = absolute ? documentPath(FileUtility::imagesFolder, name) : QStringLiteral("images/") + name;
        addPhotographRow(projectId, location);
        const QString other = uuidName();
        writeOldFile(FileUtility::imagesFolder, other);
        // other is named plainly by its row, so it stays in any case.
        addPhotographRow(projectId, other);

        const CleanupStatistics statistics = run().value();
        // The run reports the path-shaped location in its skipped text, and no file moves.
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
    // A folder whose name has a photograph's shape; the file inside it is aged too.
    const QString folderName = newUuidString() + QStringLiteral(".jpeg"); // a folder named like a photograph
    writeFile(images + QLatin1Char('/') + folderName + QStringLiteral("/inside.jpeg"));
    // An old file whose name is not a UUID name.
    writeFile(images + QLatin1Char('/') + QStringLiteral("holiday.jpg"));
    const QString link = uuidName();
    // A link with a photograph's name that points outside Documents.
    ASSERT_TRUE(QFile::link(outsideFile, images + QLatin1Char('/') + link));
    const QString orphan = uuidName();
    writeOldFile(FileUtility::imagesFolder, orphan);
    // Both are aged an hour, so their age is not what keeps them.
    for (const QString &name : {folderName + QStringLiteral("/inside.jpeg"), QStringLiteral("holiday.jpg")}) {
        QFile file(images + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    // One row that names a photograph with no file.
    addPhotographRow(createProject(), uuidName());

    const CleanupStatistics statistics = run().value();
    EXPECT_TRUE(statistics.skipped.isEmpty()) << statistics.skipped.toStdString();
    // Only the orphan, a regular file named as the app names photographs, moves.
    EXPECT_EQ(statistics.deletedImages, 1);
    EXPECT_EQ(filesUnder(environment.quarantine), QStringList({QStringLiteral("20260301-120000/images/") + orphan}));
    EXPECT_TRUE(QFile::exists(images + QLatin1Char('/') + folderName + QStringLiteral("/inside.jpeg")));
    EXPECT_TRUE(QFile::exists(images + QStringLiteral("/holiday.jpg")));
    // The link itself stays, and the file it points to is untouched.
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
    // The thumbnails folder is replaced by a link to the outside folder.
    ASSERT_TRUE(QDir(thumbs).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), thumbs));
    const QString orphan = uuidName();
    writeOldFile(FileUtility::imagesFolder, orphan);
    // The name the app's whole-file writer gives its temporary file for that photograph, as a
    // cut-off write would leave it.
    const QString leftover = QFile::decodeName(temporaryNameFor(QFile::encodeName(documentPath(FileUtility::imagesFolder, orphan))));
    writeFile(leftover);
    // An hour old, so only the folder check below can be what keeps it.
    age(leftover, 3600);
    {
        QFile file(outsideFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }

    const CleanupStatistics linked = run().value();
    // One folder that is a link stops the whole run: the skipped text names that folder, and even
    // the orphan and the leftover in the photographs folder are left.
    EXPECT_EQ(linked.skipped, thumbs + QStringLiteral(" is a link or not a folder"));
    EXPECT_TRUE(QFile::exists(outsideFile));
    // The outside folder still holds only the file put there.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QFileInfo(outsideFile).fileName()}))
        << "nothing written through the link";
    EXPECT_TRUE(QFile::exists(documentPath(FileUtility::imagesFolder, orphan)));
    EXPECT_TRUE(QFile::exists(leftover));

    QFile::remove(thumbs);
    // With the link gone and ownHome false, the state folder is taken as not the app's.
    environment.ownHome = false;
    // This skip also covers the whole run: both files stay.
    EXPECT_EQ(run().value().skipped, QStringLiteral("the state folder does not carry the app's marker"));
    EXPECT_TRUE(QFile::exists(documentPath(FileUtility::imagesFolder, orphan)));
    EXPECT_TRUE(QFile::exists(leftover));
    // The missing thumbnails folder is not made again.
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
    // The first run moves the orphan into the batch.
    ASSERT_TRUE(run().value().skipped.isEmpty());
    const QString batch = environment.quarantine + QStringLiteral("/20260301-120000");
    // A link inside the batch that points at a file outside the quarantine.
    ASSERT_TRUE(QFile::link(outsideFile, batch + QStringLiteral("/images/link")));

    // 29 days after the batch's time, the batch (orphan and link) is still kept.
    now = now.addDays(29);
    ASSERT_TRUE(run());
    EXPECT_EQ(filesUnder(environment.quarantine).size(), 2) << "29 days on, the run is still there";

    // 31 days after it, the whole batch is purged.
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
    // Just written, so newer than the rows read: neither is moved, though no row names them.
    writeFile(documentPath(FileUtility::imagesFolder, uuidName()));
    writeFile(documentPath(FileUtility::thumbFolder, uuidName()));
    const CleanupStatistics statistics = run().value();
    // 1 photograph row, 1 photograph and 1 thumbnail are found, and nothing is moved.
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
    // The kept-changes file sits in its own temporary folder and reaches the worker through the
    // environment.
    environment.keptChanges = keptFolder.filePath(QLatin1String(KeptChanges::fileName));
    KeptChanges kept(environment.keptChanges);
    // A kept thumbnail update that names photograph's file, for a new image id.
    kept.keepThumbnail(newUuidString(), photograph);
    // A kept update with no thumbnail name, which names no file.
    kept.keepThumbnail(newUuidString(), std::nullopt);

    const CleanupStatistics statistics = run().value();
    // Only the thumbnail that nothing names moves; the one a kept change names stays, though no
    // store row names it as a thumbnail.
    EXPECT_EQ(statistics.deletedThumbs, 1);
    EXPECT_EQ(filesIn(FileUtility::thumbFolder), QStringList({photograph}));
    EXPECT_EQ(filesUnder(environment.quarantine), QStringList({QStringLiteral("20260301-120000/thumb/") + unnamed}));
}

TEST_F(CleanupWorker, WhatAWriteCutOffBeforeItsRenameLeftIsRemovedAtTheNextLaunch)
{
    // The rerun reads the path of the file to write from this variable.
    const char *const crashVariable = "PLUMBROOK_TEST_CRASH_WRITING";
    if (test::isRerun()) {
        // The app's whole-file writer, ended between its write and its rename.
        crashAtTheNextRename();
        // The filter ends the process at the first rename, so whatever the writer made before it
        // stays on disk.
        writeWholeFile(qEnvironmentVariable(crashVariable), QByteArrayLiteral("written"));
        // Reached only if the write went past its rename without ending the process.
        ADD_FAILURE() << "the process went on past the rename";
        return;
    }
    // A photograph a row names, the settings, the logo and a report.
    const QString photograph = uuidName();
    addPhotographRow(createProject(), photograph);
    const QStringList targets = {
        documentPath(FileUtility::imagesFolder, photograph),
        AppPaths::keyValueFile(),
        documentPath(FileUtility::appImagesFolder, QLatin1String(FileUtility::companyLogoFile)),
        FileUtility::shared().temporaryDirectory() + QStringLiteral("/Harbour View Report.pdf"),
    };
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        // The target's content before the cut-off write.
        writeFile(target, "as it was");
        const QDir folder = QFileInfo(target).dir();
        // The entries before the crash, so the one the cut-off write left can be told apart.
        const QStringList before = folder.entryList(QDir::Files | QDir::Hidden);
        {
            // The variable is set only within this scope, for the rerun.
            test::ScopedEnvironment writing(crashVariable, target.toUtf8());
            // The rerun is expected to report -1: its process ended at the rename.
            ASSERT_EQ(test::rerunOnSameHome(), -1) << "the write was cut off by the end of its process";
        }
        QStringList left = folder.entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : before)
            left.removeOne(name);
        // Exactly one new entry, which must carry the writer's temporary name.
        ASSERT_EQ(left.size(), 1) << "the temporary file stays behind";
        EXPECT_TRUE(isTemporaryName(left.constFirst())) << left.constFirst().toStdString();

        // The next launch starts after the crash.
        environment.launchedAt = QDateTime::currentDateTimeUtc().addSecs(60);
        // With launchedAt a minute ahead, the leftover is older than this launch, so the run
        // deletes it; a leftover newer than the launch stays, as the next test shows.
        EXPECT_EQ(run().value().removedLeftovers, 1);
        // The folder is as it was before the crash, and the target keeps its old content because
        // the rename never happened.
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), before);
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "as it was");
        kept.close();
        // The settings file this case made is removed after it.
        if (target == AppPaths::keyValueFile())
            kept.remove();
    }
}

TEST_F(CleanupWorker, OnlyWhatTheAppsWritesLeftIsDeletedAndNoCopyOfAPersonsEverIs)
{
    // The app started ten minutes ago; the files are two hours old, unless said otherwise.
    environment.launchedAt = QDateTime::currentDateTimeUtc().addSecs(-600);
    const QString documents = FileUtility::shared().userDocumentDirectory();
    const QString images = documents + QStringLiteral("/images/"), thumbs = documents + QStringLiteral("/thumb/"),
                  annotations = documents + QStringLiteral("/annotations/"), appImages = documents + QStringLiteral("/appImages/");
    // The app's state folder, where the settings live.
    const QString root = AppPaths::root() + QLatin1Char('/');
    const QString temporary = FileUtility::shared().temporaryDirectory() + QLatin1Char('/');
    // A photograph with its thumbnail and drawing, which a row names.
    const QString photograph = uuidName();
    const QString drawing = FileUtility::baseName(photograph) + QStringLiteral(".annot");
    addPhotographRow(createProject(), photograph, photograph);
    // A named photograph with its thumbnail and drawing, all two hours old, so age does not keep
    // them.
    for (const QString &path : {images + photograph, thumbs + photograph, annotations + drawing}) {
        writeFile(path);
        age(path, 7200);
    }
    // The writer's temporary name for a target, which is what a cut-off write of it leaves behind.
    const auto leftoverOf = [](const QString &target) { return QFile::decodeName(temporaryNameFor(QFile::encodeName(target))); };
    QTemporaryDir outside;
    // The file outside Documents that the link case points to.
    writeFile(outside.filePath(QStringLiteral("theirs")), "theirs");
    enum class Kind { File, FileWrittenNow, Link, Folder };
    enum class Outcome { Deleted, Stays, Quarantined };
    struct Case
    {
        const char *name;
        QString path;
        Outcome outcome;
        Kind kind = Kind::File;
    };
    const QList<Case> cases = {
        // What the app's writer left of a write that ended before its rename, wherever it writes.
        {"a photograph's write", leftoverOf(images + photograph), Outcome::Deleted},
        {"a thumbnail's write", leftoverOf(thumbs + photograph), Outcome::Deleted},
        {"a drawing's write", leftoverOf(annotations + drawing), Outcome::Deleted},
        {"a folder record's write", leftoverOf(images + QLatin1String(FileUtility::storeIdentityFile)), Outcome::Deleted},
        {"the settings' write", leftoverOf(AppPaths::keyValueFile()), Outcome::Deleted},
        {"the kept changes' write", leftoverOf(KeptChanges::appFile()), Outcome::Deleted},
        {"the restore journal's write", leftoverOf(AppPaths::restoreJournal()), Outcome::Deleted},
        {"the logo's write", leftoverOf(appImages + QLatin1String(FileUtility::companyLogoFile)), Outcome::Deleted},
        {"a report's write", leftoverOf(temporary + QStringLiteral("Harbour View Report.pdf")), Outcome::Deleted},
        {"a write of this run", leftoverOf(thumbs + uuidName()), Outcome::Stays, Kind::FileWrittenNow},
        {"a write in a folder of the temporary folder, its owner's", leftoverOf(temporary + QStringLiteral("restore-1/previous.sqlite")),
         Outcome::Stays},
        {"a link with a write's name", leftoverOf(images + photograph), Outcome::Stays, Kind::Link},
        {"a folder with a write's name", leftoverOf(images + photograph), Outcome::Stays, Kind::Folder},
        // A person's copies, and an earlier version's temporary files, which looked the same.
        {"the settings' copy", root + QStringLiteral("preferences.json.myCopy"), Outcome::Stays},
        {"the settings' copy, capitalised", root + QStringLiteral("preferences.json.BackUp"), Outcome::Stays},
        {"an earlier version's write of the settings", root + QStringLiteral("preferences.json.Zz9Yy8"), Outcome::Stays},
        {"the logo's copy", appImages + QStringLiteral("company_logo.png.myCopy"), Outcome::Stays},
        {"the signature's copy", appImages + QStringLiteral("user_signature.png.backup"), Outcome::Stays},
        {"a report's copy", temporary + QStringLiteral("Site Report.pdf.backup"), Outcome::Stays},
        {"a copy of a photograph by another name", images + photograph + QStringLiteral(".myCopy2"), Outcome::Stays},
        {"a copy of a file the app does not write", images + QStringLiteral("holiday.jpg.backup"), Outcome::Stays},
        // Beside the photographs, thumbnails and drawings no row names them: aside, as any such file.
        {"a photograph's copy", images + photograph + QStringLiteral(".backup"), Outcome::Quarantined},
        {"a photograph's copy, capitalised", images + photograph + QStringLiteral(".Before"), Outcome::Quarantined},
        {"a photograph's copy, mixed case", images + photograph + QStringLiteral(".myCopy"), Outcome::Quarantined},
        {"a photograph's copy, numbered", images + photograph + QStringLiteral(".copy01"), Outcome::Quarantined},
        {"a thumbnail's copy", thumbs + photograph + QStringLiteral(".myCopy"), Outcome::Quarantined},
        {"a drawing's copy", annotations + drawing + QStringLiteral(".Before"), Outcome::Quarantined},
        {"an earlier version's write of a photograph", images + photograph + QStringLiteral(".Ab3dE9"), Outcome::Quarantined},
        {"an earlier version's write of a folder record", thumbs + QLatin1String(FileUtility::storeIdentityFile) + QStringLiteral(".AAbb12"),
         Outcome::Quarantined},
    };
    // Files are aged two hours, older than the launch ten minutes ago; FileWrittenNow stays newer
    // than the launch, links point outside, and folders get a subfolder.
    for (const Case &c : cases) {
        switch (c.kind) {
        case Kind::File:
            writeFile(c.path);
            age(c.path, 7200);
            break;
        case Kind::FileWrittenNow:
            writeFile(c.path);
            break;
        case Kind::Link:
            ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("theirs")), c.path));
            break;
        case Kind::Folder:
            ASSERT_TRUE(QDir().mkpath(c.path + QStringLiteral("/inside")));
            break;
        }
    }

    const CleanupStatistics statistics = run().value();
    const QString batch = environment.quarantine + QStringLiteral("/20260301-120000/");
    qsizetype deleted = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QFileInfo info(c.path);
        // Where a quarantined case would land: the batch, then its source folder's name, then its
        // file name.
        const bool inQuarantine = QFileInfo::exists(batch + info.dir().dirName() + QLatin1Char('/') + info.fileName());
        // A link case counts as present through isSymLink, whatever its target; Deleted and
        // Quarantined cases must be gone from their place.
        EXPECT_EQ(info.exists() || info.isSymLink(), c.outcome == Outcome::Stays);
        EXPECT_EQ(inQuarantine, c.outcome == Outcome::Quarantined);
        deleted += c.outcome == Outcome::Deleted ? 1 : 0;
    }
    // removedLeftovers counts just the nine Deleted cases.
    EXPECT_EQ(statistics.removedLeftovers, deleted);
    // The named photograph, thumbnail and drawing all stay beside their leftovers and copies.
    for (const QString &path : {images + photograph, thumbs + photograph, annotations + drawing})
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    // The outside file is still there, so the link was never followed.
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("theirs"))));
}

TEST_F(CleanupWorker, AFileThatARowNamesStaysWhateverItsName)
{
    // Names a restore takes from an archive: the shape of an earlier version's temporary files,
    // and of the writer's own.
    const QString projectId = createProject();
    // Two names: one with a six-character suffix, as an earlier version's temporary files had, and
    // one that is the writer's temporary name for a photograph.
    const QStringList names = {
        uuidName() + QStringLiteral(".Ab12Cd"),
        QFileInfo(QFile::decodeName(temporaryNameFor(QFile::encodeName(documentPath(FileUtility::imagesFolder, uuidName()))))).fileName(),
    };
    QStringList paths;
    for (const QString &name : names) {
        // Each name is used for a row's photograph and thumbnail, with a drawing named from its
        // base name.
        addPhotographRow(projectId, name, name);
        paths += {documentPath(FileUtility::imagesFolder, name), documentPath(FileUtility::thumbFolder, name),
                  documentPath(FileUtility::annotationsFolder, FileUtility::baseName(name) + QStringLiteral(".annot"))};
    }
    for (const QString &path : std::as_const(paths)) {
        writeFile(path);
        // Two hours old, so older than the launch set below; only the rows can keep them.
        age(path, 7200);
    }
    // launchedAt now makes every file older than this launch, which is the case in which leftovers
    // are deleted.
    environment.launchedAt = QDateTime::currentDateTimeUtc();

    // A second launch shows the files are kept again once the worker has already seen them.
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE(launch);
        now = now.addDays(1);
        const CleanupStatistics statistics = run().value();
        EXPECT_TRUE(statistics.skipped.isEmpty()) << statistics.skipped.toStdString();
        for (const QString &path : std::as_const(paths))
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        // Both rows are still there.
        EXPECT_EQ(rows("images"), 2);
        EXPECT_TRUE(filesUnder(environment.quarantine).isEmpty());
    }
}

TEST_F(CleanupWorker, ARecordThatIsNotWholeKeepsEveryFileItWasWrittenToKeepAndCleaningGoesOn)
{
    enum class Damage { CutAtALine, CutInAName, ShrinkingRewriteCutOff, ShrinkingRewriteFailed };
    struct Case
    {
        const char *name;
        Damage damage;
    };
    const QList<Case> cases = {
        {"cut short by a copy, after a name", Damage::CutAtALine},
        {"cut short by a copy, in a name", Damage::CutInAName},
        {"its shrinking rewrite cut off, as a file system without atomic renames leaves it", Damage::ShrinkingRewriteCutOff},
        {"its shrinking rewrite failed on a full disk", Damage::ShrinkingRewriteFailed},
    };
    // The photographs folder's identity file, whose first line is the identity and whose later
    // lines are names.
    const QString record = folderPath(FileUtility::imagesFolder) + QLatin1Char('/') + QLatin1String(FileUtility::storeIdentityFile);
    // Keeps the record's first `lines` lines and `bytes` of the next.
    const auto cut = [&record](int lines, int bytes) {
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray text = file.readAll();
        // Walks past `lines` newlines, then keeps `bytes` more; cut(2, 10) keeps the identity
        // line, one name and the first 10 bytes of the next.
        qsizetype end = 0;
        for (int i = 0; i < lines; ++i)
            end = text.indexOf('\n', end) + 1;
        // end stays 0 when the first line has no newline, because indexOf gives -1.
        ASSERT_GT(end, 0);
        // resize truncates the file in place.
        ASSERT_TRUE(file.resize(end + bytes));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A lost store's photographs, left for good when this store took the folder over.
        QStringList lost;
        // Six old photographs, then the folder's identity is removed, so the run below leaves them
        // for good.
        for (int i = 0; i < 6; ++i) {
            lost.append(uuidName());
            writeOldFile(FileUtility::imagesFolder, lost.last());
        }
        lost.sort();
        unmarkFolders();
        // That run takes the unmarked folder over and moves none of them.
        ASSERT_EQ(run().value().deletedImages, 0);

        // A row comes to name the first of them (a tool wrote it): the store's from then on.
        const QString claimingProject = createProject();
        // In the shrinking cases, a row that names the first lost photograph makes the next run
        // rewrite the record without it.
        const bool shrinks = c.damage == Damage::ShrinkingRewriteCutOff || c.damage == Damage::ShrinkingRewriteFailed;
        if (shrinks) {
            addPhotographRow(claimingProject, lost.first());
            now = now.addDays(1);
            test::LogCapture log;
            std::optional<test::FileSizeLimit> fullDisk;
            // A file size limit of 1 makes the record's rewrite fail.
            if (c.damage == Damage::ShrinkingRewriteFailed)
                fullDisk.emplace(1);
            ASSERT_EQ(run().value().deletedImages, 0);
            fullDisk.reset();
            // Only the failed rewrite logs that the record could not be written.
            EXPECT_EQ(log.contains(QStringLiteral("Could not write the store's record")), c.damage == Damage::ShrinkingRewriteFailed);
        }
        switch (c.damage) {
        case Damage::CutAtALine:
            cut(3, 0); // the identity and two names
            break;
        case Damage::CutInAName:
            // Ten bytes into the second name.
            cut(2, 10);
            break;
        case Damage::ShrinkingRewriteCutOff:
            // Rewritten after one name, without the rest it was writing.
            cut(2, 0);
            break;
        // The record stays as the failed rewrite left it.
        case Damage::ShrinkingRewriteFailed:
            break;
        }
        const auto lostFilesStay = [&](const QStringList &except) {
            for (const QString &name : std::as_const(lost)) {
                if (!except.contains(name)) {
                    EXPECT_TRUE(QFile::exists(documentPath(FileUtility::imagesFolder, name))) << name.toStdString();
                }
            }
        };

        now = now.addDays(1);
        // Whatever part of the record survives, the next run moves none of the lost photographs.
        EXPECT_EQ(run().value().deletedImages, 0);
        lostFilesStay({});
        EXPECT_TRUE(filesUnder(environment.quarantine).isEmpty());

        // The user goes on: a project with a photograph, deleted, and the project whose row
        // named the lost photograph, deleted too.
        const QString gone = uuidName();
        const QString goneProject = createProject();
        addPhotographRow(goneProject, gone);
        writeOldFile(FileUtility::imagesFolder, gone);
        // Both projects go: gone's photograph, and the row that named the first lost photograph.
        ASSERT_TRUE(await(dataSource->deleteProjects({goneProject, claimingProject})));
        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE(launch);
            now = now.addDays(1);
            const CleanupStatistics statistics = run().value();
            EXPECT_TRUE(statistics.foldersLeftAlone.isEmpty()) << statistics.foldersLeftAlone.join(QLatin1Char('\n')).toStdString();
            QStringList moved = {gone};
            // In the shrinking cases the first lost photograph had become the store's, so it moves
            // once its row is gone.
            if (shrinks)
                moved.append(lost.first());
            // Launch 1 moves everything due, and launch 2 finds nothing more.
            EXPECT_EQ(statistics.deletedImages, launch == 1 ? moved.size() : 0);
            QStringList quarantined = filesUnder(environment.quarantine);
            // Only file names are compared, without the batch and folder.
            for (QString &path : quarantined)
                path = QFileInfo(path).fileName();
            quarantined.sort();
            moved.sort();
            // Compared as joined text, so a failure prints both lists of names.
            EXPECT_EQ(quarantined.join(QLatin1Char(' ')).toStdString(), moved.join(QLatin1Char(' ')).toStdString());
            lostFilesStay(moved);
        }
    }
}

TEST_F(CleanupWorker, ALinkInPlaceOfTheQuarantineIsReplacedByAFolderOfTheAppsOwn)
{
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("theirs")), "theirs");
    addPhotographRow(createProject(), uuidName());
    const QString orphan = uuidName();
    writeOldFile(FileUtility::imagesFolder, orphan);
    // The quarantine's parent must exist before a link can be made in its place.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(environment.quarantine).absolutePath()));
    // The quarantine path is now a link to a folder outside.
    ASSERT_TRUE(QFile::link(outside.path(), environment.quarantine));
    // Never left for the next case, whose set-up would empty the folder it points at.
    const auto unlink = qScopeGuard([this] {
        if (QFileInfo(environment.quarantine).isSymLink())
            QFile::remove(environment.quarantine);
    });

    const CleanupStatistics statistics = run().value();
    EXPECT_TRUE(statistics.skipped.isEmpty()) << statistics.skipped.toStdString();
    // The link is replaced by a real folder that holds the moved orphan.
    EXPECT_FALSE(QFileInfo(environment.quarantine).isSymLink());
    EXPECT_EQ(filesUnder(environment.quarantine), QStringList({QStringLiteral("20260301-120000/images/") + orphan}));
    // The outside folder got nothing.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({QStringLiteral("theirs")}));
}

TEST_F(CleanupWorker, MissingFoldersCountAsEmpty)
{
    for (const char *folder : {FileUtility::imagesFolder, FileUtility::thumbFolder, FileUtility::annotationsFolder})
        ASSERT_TRUE(QDir(folderPath(folder)).removeRecursively());
    // Missing folders give all-zero statistics, with nothing skipped.
    EXPECT_EQ(run().value(), CleanupStatistics{});
}

TEST_F(CleanupWorker, AFailedOrphanPassTouchesNoFile)
{
    const QString gone = createProject();
    addPhotographRow(gone, uuidName());
    const QString unnamed = uuidName();
    writeOldFile(FileUtility::imagesFolder, unnamed);
    ASSERT_TRUE(await(dataSource->deleteProjects({gone})));
    // The trigger aborts any delete from the issues table, so the orphan pass fails; it is added
    // after the project deletion, so that deletion goes through.
    execute("CREATE TRIGGER locked BEFORE DELETE ON IssueListItemDataModel BEGIN SELECT RAISE(ABORT, 'locked'); END");

    test::LogCapture log;
    // The run reports failure.
    EXPECT_FALSE(run());
    // The orphan photograph stays, and nothing reaches the quarantine.
    EXPECT_TRUE(QFile::exists(documentPath(FileUtility::imagesFolder, unnamed)));
    EXPECT_TRUE(filesUnder(environment.quarantine).isEmpty());
    // The photograph row stays.
    EXPECT_EQ(rows("images"), 1);
    // No completion statistics are logged.
    EXPECT_FALSE(log.contains(QStringLiteral("Cleanup Complete")));
}

} // namespace
} // namespace plumbrook
