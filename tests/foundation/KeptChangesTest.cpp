/*
 * Tests KeptChanges, a JSON file of issue texts and thumbnail entries kept for a later run,
 * together with PendingIssueSaves, which stages issue saves, retries them on a clock and keeps in
 * the file what the store will not yet take, and QuitViewModel, which decides whether the app may
 * quit. KeptChangesFile tests the file on its own: round trips read back by a second instance,
 * removal once nothing is kept, writes that fail, a link or folder in its place, and damaged
 * content set aside under ".unreadable" names. KeptIssueChanges runs saves over a store file that
 * can be write-locked from outside, with a ManualClock driving retries; startRun builds a new
 * KeptChanges, repository and saves over the same file to act as the next launch.
 */
#include "ManualClock.h"
#include "StoreConditions.h"
#include "StoreFixture.h"

#include "foundation/app/QuitViewModel.h"
#include "foundation/repositories/IssueDetailsRepository.h"
#include "foundation/repositories/KeptChanges.h"
#include "foundation/repositories/PendingIssueSaves.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

namespace plumbrook {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::waitUntil;

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeText(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

/** The file as another run (a new KeptChanges on the same path) finds it. */
KeptChanges::Contents readAgain(const QString &path)
{
    // A fresh instance loads from disk, so the writer's in-memory state cannot hide what was
    // actually written.
    KeptChanges other(path);
    return other.load();
}

class KeptChangesFile : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    // This initializer uses folder, which is declared first and therefore already constructed.
    QString path = folder.filePath(QLatin1String(KeptChanges::fileName));
};

TEST_F(KeptChangesFile, WhatIsKeptIsOnDiskWholeForTheNextRunAndTheFileGoesOnceNothingIs)
{
    KeptChanges kept(path);
    // Loading a missing file gives nothing and does not create the file.
    EXPECT_TRUE(kept.load().isEmpty());
    EXPECT_FALSE(QFile::exists(path)) << "nothing kept, no file";

    // The comment holds a newline and quotes, so the round trip checks that they survive escaping.
    const IssueTexts crack{QStringLiteral("Crack"), QStringLiteral("North wall\n\"deep\""), QString()};
    const IssueTexts leak{QString(), QString(), QStringLiteral("Pat")};
    EXPECT_TRUE(kept.keepIssue(QStringLiteral("I1"), crack));
    EXPECT_TRUE(kept.keepIssue(QStringLiteral("I2"), leak));
    kept.keepThumbnail(QStringLiteral("P1"), QStringLiteral("A.jpeg"));
    // An entry with no thumbnail location is still kept and reads back as nullopt, but
    // thumbnailNames lists only real names, so P2 adds nothing to it.
    kept.keepThumbnail(QStringLiteral("P2"), std::nullopt);
    EXPECT_TRUE(kept.isOnDisk());

    KeptChanges::Contents expected;
    expected.issues = {{QStringLiteral("I1"), crack}, {QStringLiteral("I2"), leak}};
    expected.thumbnails = {{QStringLiteral("P1"), QStringLiteral("A.jpeg")}, {QStringLiteral("P2"), std::nullopt}};
    EXPECT_EQ(readAgain(path), expected);
    EXPECT_EQ(KeptChanges::thumbnailNames(path), QSet<QString>{QStringLiteral("A.jpeg")});

    // A newer change replaces the kept one; what is stored is let go.
    const IssueTexts newer{QStringLiteral("Crack in wall"), crack.comment, QString()};
    // Keeping the same id again replaces its texts rather than adding a second entry.
    kept.keepIssue(QStringLiteral("I1"), newer);
    kept.forgetIssue(QStringLiteral("I2"));
    kept.forgetThumbnail(QStringLiteral("P2"));
    expected.issues = {{QStringLiteral("I1"), newer}};
    expected.thumbnails = {{QStringLiteral("P1"), QStringLiteral("A.jpeg")}};
    EXPECT_EQ(readAgain(path), expected);

    kept.forgetIssue(QStringLiteral("I1"));
    kept.forgetThumbnail(QStringLiteral("P1"));
    // With nothing left to keep, the file is deleted, and isOnDisk is still true because the disk
    // matches what is held.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(kept.isOnDisk());
}

TEST_F(KeptChangesFile, AFileThatCannotBeWrittenLeavesNoOlderTextsBehindAndIsWrittenOnceItCan)
{
    KeptChanges kept(path);
    kept.load();
    ASSERT_TRUE(kept.keepIssue(QStringLiteral("I1"), {QStringLiteral("Crack"), {}, {}}));
    ASSERT_TRUE(kept.keepIssue(QStringLiteral("I2"), {QStringLiteral("Leak"), {}, {}}));
    QSignalSpy changed(&kept, &KeptChanges::changed);
    {
        // As on a full disk: the newer texts do not fit.
        test::FileSizeLimit full(4096);
        // "Crack " plus 8000 dots cannot be written under the 4096-byte limit, so keepIssue fails.
        EXPECT_FALSE(kept.keepIssue(QStringLiteral("I1"), {QStringLiteral("Crack ") + QString(8000, QLatin1Char('.')), {}, {}}));
        EXPECT_FALSE(kept.isOnDisk());
        // The older file would bring "Crack" back over whatever the store takes next.
        EXPECT_FALSE(QFile::exists(path));
        // changed fires once, for going from on disk to not on disk.
        EXPECT_EQ(changed.count(), 1);
        // Trying again and failing again is no news.
        EXPECT_FALSE(kept.keepIssues({}));
        EXPECT_EQ(changed.count(), 1);
    }
    // Once the limit's scope ends, the same call writes everything and fires changed for being
    // back on disk.
    EXPECT_TRUE(kept.keepIssues({})) << "written once there is room";
    EXPECT_EQ(changed.count(), 2);
    const KeptChanges::Contents found = readAgain(path);
    // "Crack " is 6 characters plus 8000 dots, giving 8006.
    EXPECT_EQ(found.issues.value(QStringLiteral("I1")).title.size(), 8006);
    EXPECT_EQ(found.issues.value(QStringLiteral("I2")).title, QStringLiteral("Leak"));
}

TEST_F(KeptChangesFile, ALinkOrAFolderInItsPlaceIsNeitherReadNorWrittenThroughNorMoved)
{
    const QString target = folder.filePath(QStringLiteral("elsewhere.json"));
    // This is a valid kept file, so reading through the link would have found I1.
    const QByteArray theirs = R"({"issues": [{"issue_id": "I1", "title": "T", "comment": "", "assignee": ""}]})";
    writeText(target, theirs);
    // The link pass runs first and removes its link at the end, so the folder pass can create a
    // folder at the same path.
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "a folder");
        if (link) {
            ASSERT_TRUE(QFile::link(target, path));
        } else {
            ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
        }

        KeptChanges kept(path);
        EXPECT_TRUE(kept.load().isEmpty());
        EXPECT_TRUE(KeptChanges::thumbnailNames(path).isEmpty());
        // The write is refused rather than following the link or replacing the folder.
        EXPECT_FALSE(kept.keepIssue(QStringLiteral("I2"), {QStringLiteral("Mine"), {}, {}}));
        EXPECT_FALSE(kept.isOnDisk());
        kept.forgetIssue(QStringLiteral("I2"));
        // Forgetting the only entry leaves nothing to keep, so isOnDisk is true even though no
        // file was ever written.
        EXPECT_TRUE(kept.isOnDisk()) << "nothing kept";
        EXPECT_EQ(QFileInfo(path).isSymLink(), link);
        EXPECT_EQ(QFileInfo(path + QStringLiteral("/inside")).isDir(), !link);
        // Neither the link nor the folder is moved aside as unreadable.
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".unreadable")));
        EXPECT_EQ(fileContent(target), theirs);
        if (link) {
            ASSERT_TRUE(QFile::remove(path));
        }
    }
}

TEST_F(KeptChangesFile, AnUnreadableFileIsMovedAsideAndAnEntryThatIsNotWholeIsSkipped)
{
    struct Case
    {
        const char *name;
        QByteArray content;
        QStringList issues;
        QStringList thumbnails;
        bool movedAside;
    };
    // In the third case only I1 is complete: I2 lacks a comment, the next entry lacks an id, and
    // I3 has a numeric title. P2 names a path with "..", P3 lacks a location, and P4's null
    // location is accepted as none.
    const QList<Case> cases = {
        {"not JSON", "{\"issues\": [", {}, {}, true},
        {"not an object", "[1, 2]", {}, {}, true},
        {"entries missing a text or an id, or naming a path",
         R"({"issues": [{"issue_id": "I1", "title": "T", "comment": "C", "assignee": "A"},
                        {"issue_id": "I2", "title": "T", "assignee": "A"},
                        {"title": "T", "comment": "C", "assignee": "A"},
                        {"issue_id": "I3", "title": 4, "comment": "C", "assignee": "A"}],
             "thumbnails": [{"image_id": "P1", "thumb_location": "A.jpeg"},
                            {"image_id": "P2", "thumb_location": "../../x.jpeg"},
                            {"image_id": "P3"},
                            {"image_id": "P4", "thumb_location": null}]})",
         {QStringLiteral("I1")},
         {QStringLiteral("P1"), QStringLiteral("P4")},
         true},
        {"a list that is not a list", R"({"issues": {"issue_id": "I1", "title": "T", "comment": "C", "assignee": "A"}})", {}, {},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir here;
        const QString file = here.filePath(QLatin1String(KeptChanges::fileName));
        writeText(file, c.content);
        // An older set-aside file already exists, so the new one has to take ".unreadable-2"
        // instead of replacing it.
        if (c.movedAside)
            writeText(file + QStringLiteral(".unreadable"), "an earlier one");

        KeptChanges kept(file);
        const KeptChanges::Contents found = kept.load();
        QStringList issues = found.issues.keys();
        issues.sort();
        QStringList thumbnails = found.thumbnails.keys();
        thumbnails.sort();
        EXPECT_EQ(issues, c.issues);
        EXPECT_EQ(thumbnails, c.thumbnails);
        if (c.movedAside) {
            EXPECT_EQ(fileContent(file + QStringLiteral(".unreadable")), "an earlier one");
            EXPECT_EQ(fileContent(file + QStringLiteral(".unreadable-2")), c.content);
            // The whole entries go on being kept, in a file of their own.
            EXPECT_EQ(QFile::exists(file), !found.isEmpty());
            EXPECT_TRUE(kept.isOnDisk());
            if (!found.isEmpty()) {
                EXPECT_EQ(readAgain(file), found);
            }
        }
    }
}

TEST_F(KeptChangesFile, AFileTheAppWroteThenDamagedEntryByEntryIsSetAsideWithTheUsersTexts)
{
    const IssueTexts crack{QStringLiteral("Crack in the north wall"), QStringLiteral("Seen from the stairs"),
                           QStringLiteral("Pat")};
    const IssueTexts leak{QStringLiteral("Leak"), QStringLiteral("Under the sink"), QString()};
    // As a hand edit or a sync conflict leaves them: a text gone, a text of another kind, a path.
    const QList<std::function<void(QJsonObject &)>> damages = {
        [](QJsonObject &entry) { entry.remove(QStringLiteral("comment")); },
        [](QJsonObject &entry) { entry.insert(QStringLiteral("title"), 4); },
        [](QJsonObject &entry) { entry.insert(QStringLiteral("thumb_location"), QStringLiteral("../thumb/A.jpeg")); },
    };
    // Damaging 3 entries spoils all of them; damaging 1 spoils only I1.
    for (const qsizetype damaged : {3, 1}) {
        SCOPED_TRACE(damaged == 3 ? "every entry damaged" : "the first entry damaged");
        QTemporaryDir here;
        const QString file = here.filePath(QLatin1String(KeptChanges::fileName));
        {
            // The writer is scoped so it is gone before the next launch reads the file.
            KeptChanges writer(file);
            writer.load();
            ASSERT_TRUE(writer.keepIssues({{QStringLiteral("I1"), crack}, {QStringLiteral("I2"), leak}}));
            writer.keepThumbnail(QStringLiteral("P1"), QStringLiteral("A.jpeg"));
        }
        QJsonObject root = QJsonDocument::fromJson(fileContent(file)).object();
        QJsonArray issues = root.value(QStringLiteral("issues")).toArray();
        QJsonArray thumbnails = root.value(QStringLiteral("thumbnails")).toArray();
        // The split below assumes exactly two issues and one thumbnail entry.
        ASSERT_EQ(issues.size() + thumbnails.size(), 3);
        for (qsizetype i = 0; i < damaged; ++i) {
            QJsonArray &list = i < issues.size() ? issues : thumbnails;
            const qsizetype at = i < issues.size() ? i : i - issues.size();
            QJsonObject entry = list.at(at).toObject();
            damages[i](entry);
            list.replace(at, entry);
        }
        root.insert(QStringLiteral("issues"), issues);
        root.insert(QStringLiteral("thumbnails"), thumbnails);
        const QByteArray edited = QJsonDocument(root).toJson();
        writeText(file, edited);

        // The next launch.
        KeptChanges kept(file);
        const KeptChanges::Contents found = kept.load();
        // No earlier set-aside file exists here, so the edited bytes take the plain ".unreadable"
        // name.
        EXPECT_EQ(fileContent(file + QStringLiteral(".unreadable")), edited) << "set aside as it was, for a person to look at";
        KeptChanges::Contents whole;
        // With only I1 damaged, I2 and P1 are still whole and are kept; with all three damaged,
        // nothing is.
        if (damaged == 1) {
            whole.issues = {{QStringLiteral("I2"), leak}};
            whole.thumbnails = {{QStringLiteral("P1"), QStringLiteral("A.jpeg")}};
        }
        EXPECT_EQ(found, whole);
        EXPECT_EQ(QFile::exists(file), !whole.isEmpty());
        if (!whole.isEmpty()) {
            EXPECT_EQ(readAgain(file), whole);
        }
        // What this run keeps and lets go never touches what was set aside.
        kept.keepIssue(QStringLiteral("I3"), {QStringLiteral("Stain"), {}, {}});
        kept.forgetIssue(QStringLiteral("I3"));
        EXPECT_EQ(fileContent(file + QStringLiteral(".unreadable")), edited);
    }
}

/** An issue repository over the fixture's store whose text writes can be made to break off. */
class BreakingRepository : public IssueDetailsRepositoryimpl
{
public:
    // Store passes the write through; Cancel returns a cancelled future; Throw returns a future
    // that finished with an exception; ThrowAtOnce throws from the call itself.
    enum class Write { Store, Cancel, Throw, ThrowAtOnce };

    using IssueDetailsRepositoryimpl::IssueDetailsRepositoryimpl;

    QFuture<TaskResult<IssueListItemModel>> updateIssue(const QString &issueId, const QString &title,
                                                        const QString &comment, const QString &assignee) override
    {
        // Every call is counted, including ones that throw, so tests can tell how often the store
        // was asked.
        ++writes;
        if (write == Write::Store)
            return IssueDetailsRepositoryimpl::updateIssue(issueId, title, comment, assignee);
        if (write == Write::ThrowAtOnce)
            throw std::runtime_error("could not even post the write");
        QPromise<TaskResult<IssueListItemModel>> promise;
        QFuture<TaskResult<IssueListItemModel>> future = promise.future();
        // The promise is started, then cancelled or given an exception, then finished, so the
        // future is already done when it is returned.
        promise.start();
        if (write == Write::Cancel)
            future.cancel();
        else
            promise.setException(std::make_exception_ptr(std::runtime_error("the store work threw")));
        promise.finish();
        return future;
    }

    Write write = Write::Store;
    int writes = 0;
};

/** The app's issue saves with their kept changes, over a store file that another program can lock. */
class KeptIssueChanges : public test::StoreFixture
{
protected:
    // A store on a file is needed so that StoreWriteLock can lock it from outside.
    KeptIssueChanges() { storeOnFile = true; }

    void SetUp() override
    {
        StoreFixture::SetUp();
        test::setBusyTimeout(*store, 50ms);
        projectId = createProject();
        // SetUp starts the first run; tests call startRun again to act as the next launch.
        startRun();
    }

    /** A run of the app: its saves and kept changes, over the same store and file. */
    void startRun()
    {
        // Every run gets new objects over the same file path; kept is shared by the saves and, in
        // QuitWithUnsavedChanges, by the view model.
        kept = std::make_shared<KeptChanges>(path);
        repository = std::make_shared<BreakingRepository>(dataSource);
        saves = std::make_shared<PendingIssueSaves>(repository, clock, kept);
    }

    QString issueWith(const QString &title)
    {
        return await(dataSource->createIssue(projectId, title, std::nullopt, std::nullopt)).value();
    }

    std::optional<IssueTexts> storedTexts(const QString &issueId)
    {
        // A fresh repository over dataSource reports what the store holds, not pending texts, and
        // gives nullopt when the issue is not found, for example once deleted.
        const auto issue = await(IssueDetailsRepositoryimpl(dataSource).getIssueDetails(issueId));
        if (!issue)
            return std::nullopt;
        return IssueTexts{issue.value().titleText(), issue.value().commentText(), issue.value().assigneeText()};
    }

    TaskResult<IssueListItemModel> save(const QString &issueId, const IssueTexts &texts)
    {
        return await(saves->save(issueId, texts));
    }

    void lock() { m_lock = std::make_unique<test::StoreWriteLock>(storeFilePath); }
    void unlock() { m_lock.reset(); }

    QTemporaryDir folder;
    QString path = folder.filePath(QLatin1String(KeptChanges::fileName));
    // Retries happen only when a test advances this clock by retryDelay.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<KeptChanges> kept;
    std::shared_ptr<BreakingRepository> repository;
    std::shared_ptr<PendingIssueSaves> saves;
    QString projectId;

private:
    // The store stays locked while this holds a lock.
    std::unique_ptr<test::StoreWriteLock> m_lock;
};

TEST_F(KeptIssueChanges, AChangeKeptForABusyStoreIsOnDiskUntilTheStoreTakesIt)
{
    const QString issueId = issueWith(QStringLiteral("Crack"));
    const IssueTexts typed{QStringLiteral("Crack in wall"), QStringLiteral("North"), QString()};
    EXPECT_TRUE(save(issueId, typed)) << "a free store takes it: nothing kept";
    EXPECT_FALSE(QFile::exists(path));

    lock();
    const IssueTexts busy{QStringLiteral("Crack in the wall"), QStringLiteral("North"), QStringLiteral("Pat")};
    // A busy save fails, and its error says the change is kept; the file then holds exactly those
    // texts.
    EXPECT_TRUE(save(issueId, busy).error().message->contains(QLatin1String("Your changes are kept")));
    EXPECT_EQ(readAgain(path).issues, (QHash<QString, IssueTexts>{{issueId, busy}}));

    // A newer change of the kept issue is on disk before the store is given it.
    const IssueTexts newer{QStringLiteral("Crack, north wall"), QStringLiteral("North"), QStringLiteral("Pat")};
    // The save is not awaited before the file is read, so the newer texts must be on disk as soon
    // as the save is started.
    const auto saved = saves->save(issueId, newer);
    EXPECT_EQ(readAgain(path).issues.value(issueId), newer);
    EXPECT_FALSE(await(saved)) << "still busy";

    unlock();
    // Advancing the clock by one retry delay fires the retry, which now finds the store free.
    clock->advance(PendingIssueSaves::retryDelay);
    ASSERT_TRUE(waitUntil([&] { return saves->isEmpty(); }));
    EXPECT_EQ(storedTexts(issueId), newer);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(KeptIssueChanges, TheNextRunStoresWhatWasKeptOnlyForIssuesThatStillExistAndNeverOverANewerChange)
{
    const QString kept1 = issueWith(QStringLiteral("Crack"));
    const QString deleted = issueWith(QStringLiteral("Leak"));
    lock();
    const IssueTexts crack{QStringLiteral("Crack in wall"), QStringLiteral("North"), QStringLiteral("Pat")};
    const IssueTexts leak{QStringLiteral("Leak under sink"), QString(), QString()};
    EXPECT_FALSE(save(kept1, crack));
    EXPECT_FALSE(save(deleted, leak));
    // storeBeforeQuit returns how many changes are still not stored, here both.
    ASSERT_EQ(saves->storeBeforeQuit(), 2) << "quit with the store still locked";
    // Dropping saves ends the run, and the kept file stays behind.
    saves.reset(); // the run ends
    unlock();
    // The issue is deleted while no run is up, so its kept texts now point at nothing.
    ASSERT_TRUE(await(dataSource->deleteIssue(deleted)));

    startRun();
    const KeptChanges::Contents found = kept->load();
    EXPECT_EQ(found.issues, (QHash<QString, IssueTexts>{{kept1, crack}, {deleted, leak}}));
    QSignalSpy stored(saves.get(), &PendingIssueSaves::keptChangeStored);
    // adoptKept takes the kept texts in as pending saves, which are visible through pendingTexts
    // before they are stored.
    saves->adoptKept(found.issues);
    EXPECT_EQ(saves->pendingTexts(kept1), crack) << "screens opened meanwhile show the kept texts";
    ASSERT_TRUE(waitUntil([&] { return saves->isEmpty(); }));
    EXPECT_EQ(storedTexts(kept1), crack);
    // keptChangeStored fires once, for kept1 only; the deleted issue is dropped rather than
    // created again.
    EXPECT_EQ(stored.count(), 1);
    EXPECT_EQ(storedTexts(deleted), std::nullopt) << "a deleted issue is not made again";
    EXPECT_EQ(await(dataSource->getProjectDetails(projectId)).value().issues.size(), 1);
    EXPECT_FALSE(QFile::exists(path));

    // A change of this run is newer than what an earlier run kept for the same issue.
    lock();
    EXPECT_FALSE(save(kept1, {QStringLiteral("Older"), {}, {}}));
    saves.reset();
    startRun();
    const IssueTexts typedNow{QStringLiteral("Typed now"), {}, {}};
    // Texts staged before adoptKept are newer, so they win over the kept "Older" texts, and they
    // are what ends up on disk.
    saves->stage(kept1, typedNow);
    saves->adoptKept(kept->load().issues);
    EXPECT_EQ(readAgain(path).issues.value(kept1), typedNow);
    unlock();
    // flush writes right away without waiting for the clock.
    saves->flush();
    ASSERT_TRUE(waitUntil([&] { return saves->isEmpty(); }));
    EXPECT_EQ(storedTexts(kept1), typedNow);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(KeptIssueChanges, AFileWithNothingLeftToStoreIsGoneAfterTheNextLaunch)
{
    struct Case
    {
        const char *name;
        std::function<void()> leave;
    };
    const QList<Case> cases = {
        {"its issues deleted after the quit",
         [this] {
             const QString first = issueWith(QStringLiteral("Crack"));
             const QString second = issueWith(QStringLiteral("Leak"));
             lock();
             EXPECT_FALSE(save(first, {QStringLiteral("Crack in wall"), {}, {}}));
             EXPECT_FALSE(save(second, {QStringLiteral("Leak under sink"), {}, {}}));
             EXPECT_EQ(saves->storeBeforeQuit(), 2);
             saves.reset();
             unlock();
             EXPECT_TRUE(await(dataSource->deleteIssue(first)));
             EXPECT_TRUE(await(dataSource->deleteIssue(second)));
         }},
        {"no entries", [this] { writeText(path, R"({"issues": [], "thumbnails": []})"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again for each case, making a new project and a new run.
        SetUp();
        c.leave();
        // Each case must leave a file behind for the next launch to clear.
        ASSERT_TRUE(QFile::exists(path));

        // The next launch.
        startRun();
        saves->adoptKept(kept->load().issues);
        ASSERT_TRUE(waitUntil([&] { return saves->isEmpty(); }));
        EXPECT_FALSE(QFile::exists(path)) << "nothing is kept";
        // Nothing is kept, so the missing file counts as on disk.
        EXPECT_TRUE(kept->isOnDisk());
    }
}

TEST_F(KeptIssueChanges, TheLastWriteAtQuitKeepsTheChangeWhenItBreaksOffOrTheStoreIsGone)
{
    struct Case
    {
        const char *name;
        BreakingRepository::Write write;
        bool storeGone;
    };
    const QList<Case> cases = {
        {"the write is cancelled", BreakingRepository::Write::Cancel, false},
        {"the write throws on the store thread", BreakingRepository::Write::Throw, false},
        {"the write throws when posted", BreakingRepository::Write::ThrowAtOnce, false},
        {"the store has shut down", BreakingRepository::Write::Store, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString first = issueWith(QStringLiteral("Crack"));
        const QString second = issueWith(QStringLiteral("Leak"));
        const IssueTexts typed{QStringLiteral("Crack in wall"), {}, {}};
        // These are only staged, not saved, so storeBeforeQuit has to write them itself.
        saves->stage(first, typed);
        saves->stage(second, {QStringLiteral("Leak under sink"), {}, {}});
        repository->write = c.write;
        if (c.storeGone)
            store->shutdown();

        int left = -1;
        EXPECT_NO_THROW(left = saves->storeBeforeQuit());
        EXPECT_EQ(left, 2);
        // After the first write fails to answer, no further issue is tried; both changes stay kept
        // and pending.
        EXPECT_EQ(repository->writes, 1) << "a store that did not answer is not asked again";
        EXPECT_EQ(readAgain(path).issues.value(first), typed) << "kept for the next launch";
        EXPECT_EQ(readAgain(path).issues.size(), 2);
        EXPECT_TRUE(saves->isPending(first));
    }
}

TEST_F(KeptIssueChanges, TheLastWriteAtQuitStopsAtABusyStoreAndStoresWhatItCan)
{
    const QString first = issueWith(QStringLiteral("Crack"));
    const QString second = issueWith(QStringLiteral("Leak"));
    saves->stage(first, {QStringLiteral("Crack in wall"), {}, {}});
    saves->stage(second, {QStringLiteral("Leak under sink"), {}, {}});
    lock();
    EXPECT_EQ(saves->storeBeforeQuit(), 2);
    // The first write waits out the busy timeout and the rest are not tried.
    EXPECT_EQ(repository->writes, 1) << "one busy wait at quit, not one per issue";
    EXPECT_EQ(readAgain(path).issues.size(), 2);

    unlock();
    // Once the store is free, both are stored, none are left, and the file is removed.
    EXPECT_EQ(saves->storeBeforeQuit(), 0);
    EXPECT_EQ(storedTexts(first)->title, QStringLiteral("Crack in wall"));
    EXPECT_EQ(storedTexts(second)->title, QStringLiteral("Leak under sink"));
    EXPECT_FALSE(QFile::exists(path));
}

/** The quit check over kept changes whose file cannot be written (a folder stands in its place). */
class QuitWithUnsavedChanges : public KeptIssueChanges
{
protected:
    void SetUp() override
    {
        KeptIssueChanges::SetUp();
        // The view model shares the saves and kept changes from the run built in the base SetUp,
        // so it has to be created after that.
        viewModel = std::make_unique<QuitViewModel>(saves, kept);
    }

    // A folder at the file's path makes every write of the kept file fail; removing it lets writes
    // succeed again.
    void blockFile(bool blocked)
    {
        if (blocked)
            ASSERT_TRUE(QDir().mkpath(path));
        else
            ASSERT_TRUE(QDir(path).removeRecursively());
    }

    std::unique_ptr<QuitViewModel> viewModel;
};

TEST_F(QuitWithUnsavedChanges, NothingToLoseQuitsAtOnceAndAKeptChangeIsOnDiskFirst)
{
    // With nothing pending, the quit goes ahead at once and no file is written.
    EXPECT_TRUE(viewModel->requestQuit());
    EXPECT_FALSE(QFile::exists(path));

    const QString issueId = issueWith(QStringLiteral("Crack"));
    lock();
    EXPECT_FALSE(save(issueId, {QStringLiteral("Crack in wall"), {}, {}}));
    // Typed after the last save, not written yet: kept as well.
    saves->stage(issueId, {QStringLiteral("Crack in the wall"), {}, {}});
    // Every change is kept on disk, so the quit goes ahead without asking, and the staged newer
    // title is what the file holds.
    EXPECT_TRUE(viewModel->requestQuit());
    EXPECT_FALSE(viewModel->asking());
    EXPECT_EQ(readAgain(path).issues.value(issueId).title, QStringLiteral("Crack in the wall"));
}

TEST_F(QuitWithUnsavedChanges, ChangesThatCanBeNeitherStoredNorKeptAreNamedAndTheQuitWaitsForThem)
{
    const QString crack = issueWith(QStringLiteral("Crack"));
    const QString untitled = issueWith(QStringLiteral("Leak"));
    blockFile(true);
    lock();
    EXPECT_FALSE(save(crack, {QStringLiteral("Crack in wall"), {}, {}}));
    // An empty title is listed as "An issue without a title".
    EXPECT_FALSE(save(untitled, {QString(), QStringLiteral("Under the sink"), {}}));
    kept->keepThumbnail(QStringLiteral("P1"), QStringLiteral("A.jpeg"));
    QSignalSpy quit(viewModel.get(), &QuitViewModel::quitReady);

    EXPECT_FALSE(viewModel->requestQuit());
    EXPECT_TRUE(viewModel->asking());
    // Unsaved changes are listed by title, plus a count of thumbnail rows that could be neither
    // stored nor kept.
    EXPECT_EQ(viewModel->unsavedChanges(),
              (QStringList{QStringLiteral("An issue without a title"), QStringLiteral("Crack in wall"),
                           QStringLiteral("The drawn thumbnail of 1 photograph")}));

    // Back to work, then asked again.
    viewModel->cancel();
    EXPECT_FALSE(viewModel->asking());
    // After cancel, asking to quit again is refused again.
    EXPECT_FALSE(viewModel->requestQuit());

    viewModel->wait();
    EXPECT_TRUE(viewModel->waiting());
    const int writes = repository->writes;
    clock->advance(PendingIssueSaves::retryDelay);
    // One retry per pending issue, two in all.
    EXPECT_EQ(repository->writes, writes + 2) << "tried again";
    // An empty store job is awaited and queued events are delivered before the check, giving the
    // retries' results time to reach the view model.
    await(store->perform([](StoreConnection &) {}));
    test::deliverQueuedEvents();
    EXPECT_TRUE(quit.isEmpty()) << "still locked";
    EXPECT_EQ(viewModel->unsavedChanges().size(), 3);

    unlock();
    clock->advance(PendingIssueSaves::retryDelay);
    ASSERT_TRUE(waitUntil([&] { return saves->isEmpty(); }));
    test::deliverQueuedEvents();
    // Both issues are stored by now, but the thumbnail row still holds back the quit.
    EXPECT_TRUE(quit.isEmpty()) << "the thumbnail row is still neither stored nor kept";
    EXPECT_EQ(viewModel->unsavedChanges(), QStringList{QStringLiteral("The drawn thumbnail of 1 photograph")});

    // Room on the disk again: the row is kept by its next try, and the quit goes ahead.
    blockFile(false);
    // Keeping the row again now that the file can be written is what lets quitReady fire.
    kept->keepThumbnail(QStringLiteral("P1"), QStringLiteral("A.jpeg"));
    ASSERT_TRUE(waitUntil([&] { return quit.count() == 1; }));
    EXPECT_FALSE(viewModel->asking());
    EXPECT_TRUE(viewModel->requestQuit());
    EXPECT_EQ(storedTexts(crack)->title, QStringLiteral("Crack in wall"));
    EXPECT_EQ(storedTexts(untitled)->comment, QStringLiteral("Under the sink"));
    EXPECT_EQ(readAgain(path).thumbnails.keys(), QStringList{QStringLiteral("P1")});
}

TEST_F(QuitWithUnsavedChanges, QuittingWithoutThemIsTheUsersChoice)
{
    const QString issueId = issueWith(QStringLiteral("Crack"));
    blockFile(true);
    lock();
    EXPECT_FALSE(save(issueId, {QStringLiteral("Crack in wall"), {}, {}}));
    QSignalSpy quit(viewModel.get(), &QuitViewModel::quitReady);
    EXPECT_FALSE(viewModel->requestQuit());
    // quitAnyway fires quitReady at once, even with unsaved changes.
    viewModel->quitAnyway();
    EXPECT_EQ(quit.count(), 1);
    EXPECT_FALSE(viewModel->asking());
    EXPECT_TRUE(viewModel->requestQuit());
    EXPECT_TRUE(QFileInfo(path).isDir()) << "what stood in the file's place is left alone";
}

} // namespace
} // namespace plumbrook
