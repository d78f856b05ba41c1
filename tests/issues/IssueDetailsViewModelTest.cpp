/*
 * Tests IssueDetailsViewModel over the fixture's store. A ManualClock drives the autosave pause
 * and the retries, and an ObservedIssueRepository records every save and can hold loads back. Each
 * test opens a view model through open or openLoaded, which share one repository, clock,
 * notification center and PendingIssueSaves queue. It then edits, advances the clock, and checks
 * the recorded saves, the stored row and the toasts. SQL triggers make inserts, updates or deletes
 * fail so that error reports can be checked. A derived fixture puts the store on a file that can
 * be locked or filled, to check that changes are kept, retried and stored before quitting.
 */
#include "ManualClock.h"
#include "ObservedIssueRepository.h"
#include "StoreConditions.h"
#include "StoreFixture.h"

#include "foundation/files/FileUtility.h"
#include "foundation/repositories/KeptChanges.h"
#include "foundation/repositories/PendingIssueSaves.h"
#include "issues/IssueDetailsViewModel.h"
#include "platform/notifications/NotificationCenter.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::waitUntil;
using Save = test::ObservedIssueRepository::Save;

class IssueDetailsViewModelTest : public test::StoreFixture
{
protected:
    // The base SetUp must run first, because observeStore and createProject use the store it
    // prepares. Toasts posted to the whole app and announced annotation updates are collected so
    // tests can check them after a view model is gone.
    void SetUp() override
    {
        StoreFixture::SetUp();
        observeStore();
        projectId = createProject();
        notifications.observe(Notifications::showToast, &receiver,
                              [this](const QVariant &toast) { rootToasts << toast; });
        notifications.observe(Notifications::imageAnnotationUpdated, &receiver,
                              [this](const QVariant &record) { annotated << record; });
    }

    /** The repository and the app's queue of issue saves over the fixture's store. */
    void observeStore()
    {
        // The real repository is wrapped so that saves and loads can be counted and loads held
        // back.
        repository = std::make_shared<test::ObservedIssueRepository>(std::make_shared<IssueDetailsRepositoryimpl>(dataSource));
        // The queue shares the repository and the clock, so its retries run only when a test
        // advances the clock.
        saves = std::make_shared<PendingIssueSaves>(repository, clock);
    }

    std::unique_ptr<IssueDetailsViewModel> open(const std::optional<QString> &issueId)
    {
        // Every view model gets the same saves queue, which lets a pending change outlive a view
        // model that has been reset.
        return std::make_unique<IssueDetailsViewModel>(projectId, issueId, repository, clock, notifications, saves);
    }

    // Opens an issue and waits until its texts are on the screen and their save is done.
    std::unique_ptr<IssueDetailsViewModel> openLoaded(const QString &issueId)
    {
        auto viewModel = open(issueId);
        // A pending save shows that the load has arrived. Advancing by the autosave delay runs
        // that save, settle lets it finish, and clearing the record leaves each test seeing only
        // its own saves.
        EXPECT_TRUE(waitUntil([&] { return viewModel->hasPendingSave(); })) << "the load arrives";
        clock->advance(IssueDetailsViewModel::autosaveDelay);
        settle();
        repository->saves.clear();
        return viewModel;
    }

    QString issueWith(const QString &title, const QString &comment, const QString &assignee)
    {
        const auto id = await(dataSource->createIssue(projectId, title, comment, assignee)).value();
        return id;
    }

    IssueListItemModel stored(const QString &issueId)
    {
        // A fresh repository over dataSource reads the store directly, so these checks add nothing
        // to the observed repository's saves or loads.
        return await(IssueDetailsRepositoryimpl(dataSource).getIssueDetails(issueId)).value();
    }

    // Lets store work and the deliveries it queued finish.
    void settle()
    {
        // Each empty perform waits for store work queued before it, and processEvents delivers the
        // results. A delivery can queue more work, hence several rounds.
        for (int round = 0; round < 3; ++round) {
            await(store->perform([](StoreConnection &) {}));
            QCoreApplication::processEvents();
        }
    }

    static QString toastOf(const IssueDetailsViewModel &viewModel)
    {
        // Gives an empty string when no toast is shown.
        return viewModel.toastMessage() ? viewModel.toastMessage()->message : QString();
    }

    // This clock moves only when a test advances it, so every pause and retry happens at a chosen
    // moment.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<test::ObservedIssueRepository> repository;
    std::shared_ptr<PendingIssueSaves> saves;
    QString projectId;
    QObject receiver;
    QVariantList rootToasts;
    QVariantList annotated;
};

TEST_F(IssueDetailsViewModelTest, ANewIssueIsNamedAfterTheProjectsIssuesAndSavedAfterThePause)
{
    // With three issues already in the project, the new one is expected to be named "Issue 4".
    for (int i = 0; i < 3; ++i)
        createIssue(projectId);
    const auto viewModel = open(std::nullopt);
    // The view model counts as editing until the new issue has been created and has an id.
    EXPECT_TRUE(viewModel->isEditing());
    EXPECT_FALSE(viewModel->hasIssueId());
    ASSERT_TRUE(waitUntil([&] { return viewModel->title() == QStringLiteral("Issue 4"); }));
    EXPECT_FALSE(viewModel->isEditing());
    ASSERT_TRUE(viewModel->hasIssueId());
    EXPECT_EQ(viewModel->comment(), QString());
    EXPECT_EQ(await(dataSource->getProjectDetails(projectId)).value().issues.size(), 4) << "exactly one issue made";

    // 999 ms after the creation nothing has been saved, and the save comes at exactly 1000 ms. The
    // empty comment and assignee are stored as none.
    clock->advance(999ms);
    EXPECT_TRUE(repository->saves.isEmpty());
    clock->advance(1ms);
    EXPECT_EQ(repository->saves, (QList<Save>{{*viewModel->issueId(), QStringLiteral("Issue 4"), {}, {}}}));
    settle();
    const IssueListItemModel issue = stored(*viewModel->issueId());
    EXPECT_EQ(issue.title, QStringLiteral("Issue 4"));
    EXPECT_EQ(issue.comment, std::nullopt);
    EXPECT_EQ(issue.assignee, std::nullopt);
}

TEST_F(IssueDetailsViewModelTest, NothingIsSavedBeforeTheLoadAndWhatWasTypedMeanwhileStays)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QStringLiteral("North wall"), QStringLiteral("Pat"));
    // Held loads wait until releaseLoad, so the test can act while the screen is still loading.
    repository->holdLoads = true;
    const auto viewModel = open(issueId);
    EXPECT_FALSE(viewModel->isEditing());
    clock->advance(5s);
    // Leaving during the load must not write the still-empty fields over the stored issue.
    viewModel->saveIssue(); // leaving the screen while it loads
    ASSERT_TRUE(repository->saves.isEmpty()) << "the empty fields never reach the store";

    viewModel->setComment(QStringLiteral("North wall, by the window"));
    clock->advance(5s);
    EXPECT_TRUE(repository->saves.isEmpty());

    ASSERT_EQ(repository->heldLoads(), 1);
    repository->releaseLoad();
    ASSERT_TRUE(waitUntil([&] { return viewModel->title() == QStringLiteral("Crack"); }));
    // The typed comment survives the load, while the title and assignee come from the store.
    EXPECT_EQ(viewModel->comment(), QStringLiteral("North wall, by the window"));
    EXPECT_EQ(viewModel->assignee(), QStringLiteral("Pat"));
    clock->advance(1s);
    EXPECT_EQ(repository->saves, (QList<Save>{{issueId, QStringLiteral("Crack"), QStringLiteral("North wall, by the window"),
                                               QStringLiteral("Pat")}}));
}

TEST_F(IssueDetailsViewModelTest, TypingIsSavedOncePerPauseWithAllThreeTexts)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
    const auto viewModel = openLoaded(issueId);

    // The edits come 400 ms apart, each restarting the pause. The assignee edit at 1200 ms
    // restarts it again, so the one save comes at 2200 ms and carries all three texts.
    for (const char *title : {"Crack i", "Crack in", "Crack in wall"}) {
        viewModel->setTitle(QString::fromLatin1(title));
        clock->advance(400ms);
    }
    viewModel->setAssignee(QStringLiteral("Pat"));
    clock->advance(999ms);
    EXPECT_TRUE(repository->saves.isEmpty());
    clock->advance(1ms);
    EXPECT_EQ(repository->saves, (QList<Save>{{issueId, QStringLiteral("Crack in wall"), {}, QStringLiteral("Pat")}}));
    clock->advance(10s);
    EXPECT_EQ(repository->saves.size(), 1);

    // A cleared title is stored as none.
    viewModel->setTitle(QString());
    clock->advance(1s);
    settle();
    EXPECT_EQ(stored(issueId).title, std::nullopt);
    EXPECT_EQ(stored(issueId).assignee, QStringLiteral("Pat"));
}

TEST_F(IssueDetailsViewModelTest, LeavingSavesAtOnceAndAPendingChangeIsStoredAfterTheScreenIsGone)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
    auto viewModel = openLoaded(issueId);
    viewModel->setTitle(QStringLiteral("Crack in wall"));
    // saveIssue writes at once and replaces the pending autosave, so 5 s later there is still one
    // save.
    viewModel->saveIssue();
    EXPECT_EQ(repository->saves, (QList<Save>{{issueId, QStringLiteral("Crack in wall"), {}, {}}}));
    clock->advance(5s);
    EXPECT_EQ(repository->saves.size(), 1) << "the leaving save took the pending one's place";

    viewModel->setComment(QStringLiteral("Typed just before leaving"));
    // The view model is dropped with an unsaved comment, and the shared queue still stores it.
    viewModel.reset();
    settle();
    EXPECT_EQ(stored(issueId).comment, QStringLiteral("Typed just before leaving"));
}

TEST_F(IssueDetailsViewModelTest, AddingAndDeletingPhotographsReloadsOnlyThePhotographs)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
    const auto viewModel = openLoaded(issueId);
    // The spy counts titleChanged. A count of one, from the edit alone, shows that photo reloads
    // leave the typed title alone.
    QSignalSpy titles(viewModel.get(), &IssueDetailsViewModel::titleChanged);

    viewModel->setTitle(QStringLiteral("Typed a moment ago"));
    viewModel->addImage(photo(40, 30));
    ASSERT_TRUE(waitUntil([&] { return viewModel->images().size() == 1; }));
    viewModel->addImage(photo(30, 40));
    ASSERT_TRUE(waitUntil([&] { return viewModel->images().size() == 2; }));
    // Allows equal timestamps, so the check is only that the first image is not newer than the
    // second.
    EXPECT_LT(viewModel->images()[0].createdAt, viewModel->images()[1].createdAt.addMSecs(1)) << "oldest first";
    EXPECT_EQ(viewModel->title(), QStringLiteral("Typed a moment ago"));
    EXPECT_EQ(titles.count(), 1);

    const ImageListItemModel first = viewModel->images().constFirst();
    viewModel->deleteImage(*first.id);
    ASSERT_TRUE(waitUntil([&] { return viewModel->images().size() == 1; }));
    EXPECT_NE(viewModel->images().constFirst().id, first.id);
    EXPECT_EQ(viewModel->title(), QStringLiteral("Typed a moment ago"));

    clock->advance(1s);
    EXPECT_EQ(repository->saves.constLast().title, QStringLiteral("Typed a moment ago"));
    EXPECT_EQ(stored(issueId).images.size(), 1);
}

TEST_F(IssueDetailsViewModelTest, OverlappingLoadsApplyOnlyTheOneStartedLast)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
    const auto viewModel = openLoaded(issueId);
    // From here each add reloads the photographs through a held load, so two loads can be pending
    // at once.
    repository->holdLoads = true;
    viewModel->addImage(photo(40, 30));
    ASSERT_TRUE(waitUntil([&] { return repository->heldLoads() == 1; })); // reads one photograph
    viewModel->addImage(photo(30, 40));
    ASSERT_TRUE(waitUntil([&] { return repository->heldLoads() == 2; })); // reads two

    // The newer load, at index 1, is released first. The older one is then released and must not
    // bring back a one-photo list.
    repository->releaseLoad(1);
    ASSERT_TRUE(waitUntil([&] { return viewModel->images().size() == 2; }));
    repository->releaseLoad(0);
    settle();
    EXPECT_EQ(viewModel->images().size(), 2) << "the older load, finishing last, is not applied";
}

TEST_F(IssueDetailsViewModelTest, PhotographFailuresAreReportedAndTheListComesFromTheStore)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
    const auto viewModel = openLoaded(issueId);
    // The trigger makes every image insert fail.
    execute("CREATE TRIGGER full_disk BEFORE INSERT ON IssueImageDataModel BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const int loads = repository->loads;
    viewModel->addImage(photo(40, 30));
    // The failed add still reloads the list once, and the list, read from the store, stays empty.
    ASSERT_TRUE(waitUntil([&] { return repository->loads == loads + 1; }));
    settle();
    EXPECT_TRUE(viewModel->images().isEmpty());
    EXPECT_FALSE(toastOf(*viewModel).isEmpty());

    viewModel->clearToast();
    // A pick with no images and a second argument of 1 is expected to give the "Unable to read
    // image" toast.
    viewModel->addPickedImages(PickedImages({}, 1));
    ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
    EXPECT_EQ(toastOf(*viewModel), QStringLiteral("Unable to read image"));
}

// A picture read from a file cut short is kept as it was read, and the user is told which file it was.
TEST_F(IssueDetailsViewModelTest, ADamagedPhotographIsAddedAndNamedOnceStored)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
    const auto viewModel = openLoaded(issueId);
    // The picked image carries both a map entry and a name for the same file, and the toast names
    // that file once it is stored.
    viewModel->addPickedImages(PickedImages({photo(40, 30)}, 0, {}, {{0, QStringLiteral("IMG_0412.jpg")}})
                                   .setNames({QStringLiteral("IMG_0412.jpg")}, {}));
    ASSERT_TRUE(waitUntil([&] { return viewModel->images().size() == 1; }));
    ASSERT_TRUE(viewModel->toastMessage().has_value());
    EXPECT_EQ(*viewModel->toastMessage(), PickedImages::damagedToast({QStringLiteral("IMG_0412.jpg")}));
    EXPECT_EQ(toastOf(*viewModel), QStringLiteral("Damaged photograph, imported as far as it could be read: IMG_0412.jpg"));
    EXPECT_EQ(stored(issueId).images.size(), 1);

    // Two picked where one is added: the damaged first is added, the second is named as not added.
    viewModel->clearToast();
    // Two photos are picked and only one is added. The toast title counts the added photo, and the
    // subtitle lists the one not added, then the damaged one.
    viewModel->addPickedImages(PickedImages({photo(40, 30), photo(30, 40)}, 0, {},
                                            {{0, QStringLiteral("IMG_0415.jpg")}, {1, QStringLiteral("IMG_0416.jpg")}})
                                   .setNames({QStringLiteral("IMG_0415.jpg"), QStringLiteral("IMG_0416.jpg")}, {}));
    ASSERT_TRUE(waitUntil([&] { return viewModel->images().size() == 2; }));
    ASSERT_TRUE(viewModel->toastMessage().has_value());
    EXPECT_EQ(toastOf(*viewModel), QStringLiteral("One photograph added"));
    EXPECT_EQ(viewModel->toastMessage()->subTitle,
              QStringLiteral("Not added: IMG_0416.jpg\nDamaged photograph, imported as far as it could be read: IMG_0415.jpg"));
    EXPECT_EQ(stored(issueId).images.size(), 2);

    // Not stored: the failure is what the user hears of.
    viewModel->clearToast();
    execute("CREATE TRIGGER full_disk BEFORE INSERT ON IssueImageDataModel BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const int loads = repository->loads;
    // When the insert fails, the toast reports the failure and does not name the damaged file.
    viewModel->addPickedImages(PickedImages({photo(40, 30)}, 0, {}, {{0, QStringLiteral("IMG_0414.jpg")}}));
    ASSERT_TRUE(waitUntil([&] { return repository->loads == loads + 1; }));
    settle();
    EXPECT_FALSE(toastOf(*viewModel).isEmpty());
    EXPECT_FALSE(toastOf(*viewModel).contains(QStringLiteral("IMG_0414.jpg")));
}

TEST_F(IssueDetailsViewModelTest, DeletingTheIssueEndsItsSaves)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
    const auto viewModel = openLoaded(issueId);
    // The trigger makes the delete fail, so the issue stays and only a toast reports it.
    execute("CREATE TRIGGER locked BEFORE DELETE ON IssueListItemDataModel BEGIN SELECT RAISE(ABORT, 'locked'); END");
    viewModel->deleteIssue();
    ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
    EXPECT_EQ(toastOf(*viewModel), QStringLiteral("Unable to delete"));
    EXPECT_FALSE(viewModel->issueDeleted());

    execute("DROP TRIGGER locked");
    viewModel->setTitle(QStringLiteral("Typed before deleting"));
    QSignalSpy deleted(viewModel.get(), &IssueDetailsViewModel::issueDeletedChanged);
    viewModel->deleteIssue();
    // Once the trigger is gone the delete succeeds, and issueDeletedChanged fires once.
    ASSERT_TRUE(waitUntil([&] { return viewModel->issueDeleted(); }));
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_FALSE(await(dataSource->getIssueDetails(issueId)).isSuccess());

    // Leaving the screen of a deleted issue stores nothing and reports nothing.
    clock->advance(5s);
    viewModel->saveIssue();
    EXPECT_TRUE(repository->saves.isEmpty());
}

TEST_F(IssueDetailsViewModelTest, AFailedSaveIsReportedAlsoWhenTheScreenIsGone)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
    auto viewModel = openLoaded(issueId);
    // The trigger makes every update fail, so the autosave reports an error.
    execute("CREATE TRIGGER full_disk BEFORE UPDATE ON IssueListItemDataModel BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    viewModel->setTitle(QStringLiteral("Crack in wall"));
    clock->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
    EXPECT_EQ(toastOf(*viewModel), QStringLiteral("Error saving issue"));

    // After the view model is gone, the failed leaving save is reported through the app-wide
    // toasts, of kind Error.
    viewModel->saveIssue();
    viewModel.reset();
    ASSERT_TRUE(waitUntil([&] { return !rootToasts.isEmpty(); }));
    const auto toast = rootToasts.constFirst().value<AlertToastData>();
    EXPECT_EQ(toast.message, QStringLiteral("Error saving issue"));
    EXPECT_EQ(toast.type, ToastStyle::Kind::Error);
}

TEST_F(IssueDetailsViewModelTest, ADrawingIsStoredAndAnnouncedOrReportedWhenItCannotBe)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
    ASSERT_TRUE(await(dataSource->addImageToIssue(issueId, photo(40, 30))));
    const auto viewModel = openLoaded(issueId);
    ASSERT_EQ(viewModel->images().size(), 1);
    const ImageListItemModel record = viewModel->images().constFirst();
    // The drawing's file path is derived from the base name of the photo's file.
    const QString annotation = FileUtility::shared().annotationPath(FileUtility::baseName(record.location->fileName()));

    // A stored drawing is announced with the image record itself.
    viewModel->saveAnnotation(record, QByteArray(R"({"shapes":[]})"));
    ASSERT_TRUE(waitUntil([&] { return annotated.size() == 1; }));
    EXPECT_EQ(annotated.constFirst().value<ImageListItemModel>(), record);
    EXPECT_TRUE(QFile::exists(annotation));

    // The QVariant overload with an empty value removes the drawing file, and the removal is
    // announced too.
    viewModel->saveAnnotation(QVariant::fromValue(record), QVariant()); // an empty drawing
    ASSERT_TRUE(waitUntil([&] { return annotated.size() == 2; }));
    EXPECT_FALSE(QFile::exists(annotation));

    // A folder where the drawing file should be makes the write fail.
    ASSERT_TRUE(QDir().mkpath(annotation)); // the drawing cannot be written
    viewModel->saveAnnotation(record, QByteArray("{}"));
    ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
    EXPECT_EQ(toastOf(*viewModel), QStringLiteral("Unable to save annotation"));
    settle();
    EXPECT_EQ(annotated.size(), 2) << "what was not stored is not announced";
}

TEST_F(IssueDetailsViewModelTest, ARedrawnThumbnailReplacesItsPhotographOnly)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
    ASSERT_TRUE(await(dataSource->addImageToIssue(issueId, photo(40, 30))));
    ASSERT_TRUE(await(dataSource->addImageToIssue(issueId, photo(30, 40))));
    const auto viewModel = openLoaded(issueId);
    const QList<ImageListItemModel> before = viewModel->images();
    ASSERT_EQ(before.size(), 2);

    ImageListItemModel redrawn = before[1];
    // Only the thumbnail location changes, so the list must swap exactly this record.
    redrawn.thumbLocation = ImageListItemModel::thumbnailUrl(FileUtility::shared(), redrawn.location->fileName(), QStringLiteral("1"));
    notifications.post(Notifications::onThumbnailUpdated, redrawn);
    ASSERT_TRUE(waitUntil([&] { return viewModel->images()[1] == redrawn; }));
    EXPECT_EQ(viewModel->images()[0], before[0]);

    ImageListItemModel elsewhere = redrawn;
    // A record whose id is not in the list, and a payload that is not a record, must both leave
    // the list unchanged.
    elsewhere.id = QStringLiteral("ANOTHER");
    notifications.post(Notifications::onThumbnailUpdated, elsewhere);
    notifications.post(Notifications::onThumbnailUpdated, QStringLiteral("not a record"));
    QCoreApplication::processEvents();
    EXPECT_EQ(viewModel->images(), (QList<ImageListItemModel>{before[0], redrawn}));
}

TEST_F(IssueDetailsViewModelTest, AnIssueThatCannotBeCreatedIsReportedAndNeverSaved)
{
    // The project does not exist, so creation fails. Edits, images and saves that follow must not
    // reach the repository at all, which keeps both its save and load counts at zero.
    projectId = QStringLiteral("NO-SUCH-PROJECT");
    const auto viewModel = open(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
    EXPECT_EQ(toastOf(*viewModel), QStringLiteral("Invalid project Id"));
    EXPECT_TRUE(viewModel->isEditing());
    viewModel->setTitle(QStringLiteral("Typed anyway"));
    clock->advance(5s);
    viewModel->addImage(photo(10, 10));
    viewModel->saveIssue();
    settle();
    EXPECT_TRUE(repository->saves.isEmpty());
    EXPECT_EQ(repository->loads, 0);
}

/** The issue screen over a store file that another program can lock, or that can fill up. */
class IssueEditsOnAnUnavailableStore : public IssueDetailsViewModelTest
{
protected:
    // Busy stands for another program holding the write lock, and Full for a store with no room
    // left.
    enum class Condition { Busy, Full };

    // Set in the constructor, which gtest runs before SetUp, so the base SetUp already sees the
    // file-backed store.
    IssueEditsOnAnUnavailableStore() { storeOnFile = true; }

    void SetUp() override
    {
        IssueDetailsViewModelTest::SetUp();
        // A short busy timeout makes writes under a foreign lock fail after 50 ms instead of
        // waiting.
        test::setBusyTimeout(*store, 50ms);
    }

    void setUnavailable(Condition condition, bool unavailable)
    {
        // For Busy, the lock is held for as long as the StoreWriteLock object lives, and resetting
        // it frees the store.
        if (condition == Condition::Busy)
            lock = unavailable ? std::make_unique<test::StoreWriteLock>(storeFilePath) : nullptr;
        else
            test::setStoreFull(*store, unavailable);
    }

    std::unique_ptr<test::StoreWriteLock> lock;
};

TEST_F(IssueEditsOnAnUnavailableStore, AChangeTheStoreCannotTakeIsKeptToldAndStoredOnceItCan)
{
    // Each condition gets its own issue and view model, and ends with the store available again.
    for (const Condition condition : {Condition::Busy, Condition::Full}) {
        SCOPED_TRACE(condition == Condition::Busy ? "another program holds the lock" : "the disk is full");
        const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
        auto viewModel = openLoaded(issueId);
        rootToasts.clear();
        setUnavailable(condition, true);

        // Long enough to need room that a full store does not have.
        const QString title = QStringLiteral("Crack in wall ") + QString(8000, QLatin1Char('.'));
        viewModel->setTitle(title);
        clock->advance(IssueDetailsViewModel::autosaveDelay);
        ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
        EXPECT_EQ(toastOf(*viewModel),
                  condition == Condition::Busy
                      ? QStringLiteral("The store is busy. Your changes are kept and will be saved as soon as it is free.")
                      : QStringLiteral("The disk is full. Your changes are kept and will be saved as soon as there is space."));

        // Leaving the screen keeps the change too: the store still holds the old title.
        viewModel->saveIssue();
        viewModel.reset();
        settle();
        // The reset view model's leaving save failed, so the store still holds the old title.
        EXPECT_EQ(stored(issueId).title, QStringLiteral("Crack"));
        ASSERT_TRUE(waitUntil([&] { return !rootToasts.isEmpty(); }));
        EXPECT_TRUE(rootToasts.constLast().value<AlertToastData>().message.contains(QLatin1String("Your changes are kept")));
        // A retry while the store is still unavailable leaves the change pending.
        clock->advance(PendingIssueSaves::retryDelay);
        settle();
        EXPECT_TRUE(saves->isPending(issueId)) << "tried again, still kept";
        // Opened again meanwhile, the issue shows the change, not the older stored title.
        auto again = open(issueId);
        // A view model opened while the change is pending shows the kept title, not the stored
        // one.
        ASSERT_TRUE(waitUntil([&] { return again->title() == title; }));
        again.reset();
        settle();

        setUnavailable(condition, false);
        clock->advance(PendingIssueSaves::retryDelay);
        ASSERT_TRUE(waitUntil([&] { return !saves->isPending(issueId); }));
        EXPECT_EQ(stored(issueId).title, title);
        // Ten more retry periods leave the stored title as it is, so the finished save is not
        // replayed with older text.
        clock->advance(10 * PendingIssueSaves::retryDelay);
        settle();
        EXPECT_EQ(stored(issueId).title, title);
    }
}

TEST_F(IssueEditsOnAnUnavailableStore, AChangeThatCannotBeKeptOnTheDiskEitherSaysSo)
{
    for (const Condition condition : {Condition::Busy, Condition::Full}) {
        SCOPED_TRACE(condition == Condition::Busy ? "another program holds the lock, a folder in the file's place"
                                                  : "the disk is full, a few KiB free");
        // Each round uses a KeptChanges file in a new temporary folder and a queue that uses it.
        // The view models come from openLoaded, which uses this queue.
        QTemporaryDir folder;
        const QString file = folder.filePath(QLatin1String(KeptChanges::fileName));
        auto kept = std::make_shared<KeptChanges>(file);
        kept->load();
        saves = std::make_shared<PendingIssueSaves>(repository, clock, kept);
        const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
        auto viewModel = openLoaded(issueId);
        setUnavailable(condition, true);
        std::optional<test::FileSizeLimit> fullDisk;
        if (condition == Condition::Busy) {
            // A folder at the file's path stops KeptChanges from writing. The Full case instead
            // caps written file sizes at 4096 bytes.
            ASSERT_TRUE(QDir().mkpath(file));
        } else {
            fullDisk.emplace(4096);
        }

        const QString title = QStringLiteral("Crack in wall ") + QString(8000, QLatin1Char('.'));
        viewModel->setTitle(title);
        clock->advance(IssueDetailsViewModel::autosaveDelay);
        ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
        // The limit is lifted once the toast is shown, so later writes have room again.
        fullDisk.reset();
        EXPECT_EQ(toastOf(*viewModel),
                  condition == Condition::Busy
                      ? QStringLiteral("The store is busy. Your changes could not be kept on the disk: don't quit until it is free.")
                      : QStringLiteral("The disk is full. Your changes could not be kept on the disk: don't quit until there is space."));
        EXPECT_FALSE(kept->isOnDisk()) << "so quitting asks first";

        // Room again: the retry keeps it, then stores it.
        if (condition == Condition::Busy) {
            // The folder is removed so that the next retry can write the kept file.
            ASSERT_TRUE(QDir(file).removeRecursively());
        }
        setUnavailable(condition, false);
        clock->advance(PendingIssueSaves::retryDelay);
        ASSERT_TRUE(waitUntil([&] { return !saves->isPending(issueId); }));
        EXPECT_EQ(stored(issueId).title, title);
        viewModel.reset();
        settle();
    }
}

TEST_F(IssueEditsOnAnUnavailableStore, AKeptChangeGetsALastWriteWhenTheAppQuits)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
    auto viewModel = openLoaded(issueId);
    setUnavailable(Condition::Busy, true);
    viewModel->setTitle(QStringLiteral("Crack in wall"));
    viewModel->saveIssue();
    viewModel.reset();
    ASSERT_TRUE(waitUntil([&] { return !rootToasts.isEmpty(); }));

    // Still locked: nothing is lost, the change is still kept.
    EXPECT_EQ(saves->storeBeforeQuit(), 1);
    EXPECT_EQ(stored(issueId).title, QStringLiteral("Crack"));

    // Freed before the retry came round: the quitting app stores it.
    setUnavailable(Condition::Busy, false);
    EXPECT_EQ(saves->storeBeforeQuit(), 0);
    EXPECT_EQ(stored(issueId).title, QStringLiteral("Crack in wall"));
    EXPECT_FALSE(saves->isPending(issueId));
}

TEST_F(IssueEditsOnAnUnavailableStore, APhotographTheStoreCannotTakeSaysWhy)
{
    const QString issueId = issueWith(QStringLiteral("Crack"), QString(), QString());
    const auto viewModel = openLoaded(issueId);
    setUnavailable(Condition::Busy, true);
    viewModel->addImage(photo(40, 30));
    ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
    // A photo add on a busy store asks the user to try again instead of keeping the photo.
    EXPECT_EQ(toastOf(*viewModel), QStringLiteral("The store is busy. Try again in a moment."));
}

} // namespace
} // namespace plumbrook
