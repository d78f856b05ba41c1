/*
 * Exercises ProjectDetailsViewModel against a real store through the projects fixture: loading a
 * project, turning picked photographs into issues, the toasts that report imports, drag reordering
 * and its persistence, reloads, thumbnail updates, drawings and issue changes that are staged but
 * not yet saved. ObservedDetailsRepository wraps the fixture's details repository so tests can
 * count loads and imports, record every order save and make order saves fail. The fixture's open()
 * builds a view model that shares this repository, the notification center and a PendingIssueSaves
 * driven by a manual clock. Because the view model's work is asynchronous, each check first waits
 * on a counter or a state through waitUntil.
 */
#include "ManualClock.h"
#include "ProjectsFixture.h"
#include "StoreConditions.h"

#include "foundation/repositories/PendingIssueSaves.h"
#include "platform/notifications/NotificationCenter.h"
#include "projects/details/ProjectDetailsViewModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace plumbrook {
namespace {

using test::await;
using test::waitUntil;

/** The real repository, counting imports and able to fail order saves. */
class ObservedDetailsRepository : public ProjectDetailsRepository
{
public:
    // Takes shared ownership of the inner repository. Every override forwards to it, and some also
    // count or record the call first.
    explicit ObservedDetailsRepository(std::shared_ptr<ProjectDetailsRepository> inner)
        : m_inner(std::move(inner))
    {
    }

    QFuture<TaskResult<ProjectListItemModel>> getProjectDetails(const QString &id) override
    {
        // Counts every details fetch, including the first one a new view model makes. Tests take a
        // snapshot of it before an action and wait for it to grow, which is how they detect the
        // reload that follows an import or a refresh.
        ++loads;
        return m_inner->getProjectDetails(id);
    }
    QFuture<QList<TaskResult<ImageListItemModel>>> addIssuesWithImages(const QString &projectId,
                                                                        const QList<QImage> &images) override
    {
        // Counts batch imports. NothingPickedDoesNothing relies on this staying at zero.
        ++imports;
        return m_inner->addIssuesWithImages(projectId, images);
    }
    QFuture<TaskResult<void>> updateIssueOrders(const QHash<QString, int> &orders) override
    {
        // Recorded before the failure check, so savedOrders also holds orders that the store was
        // made to refuse.
        savedOrders.append(orders);
        // Returns an already failed result without reaching the inner repository, so the stored
        // order stays as it was.
        if (failOrderSaves)
            return QtFuture::makeReadyFuture(TaskResult<void>::failure());
        return m_inner->updateIssueOrders(orders);
    }
    std::optional<AppSettings> getAppSettings() const override { return m_inner->getAppSettings(); }
    QFuture<TaskResult<void>> saveAnnotation(const ImageListItemModel &record, const std::optional<QByteArray> &data) override
    {
        return m_inner->saveAnnotation(record, data);
    }

    // Public so that tests can read the counters and set failOrderSaves directly.
    int loads = 0;
    int imports = 0;
    bool failOrderSaves = false;
    QList<QHash<QString, int>> savedOrders;

private:
    std::shared_ptr<ProjectDetailsRepository> m_inner;
};

/** Collects one kind of notification while it lives. */
class NotificationLog : public QObject
{
public:
    NotificationLog(NotificationCenter &center, const QString &name)
    {
        // Registers this object as the observer context. Each object posted under `name` is
        // appended in the order it was posted.
        center.observe(name, this, [this](const QVariant &object) { objects.append(object); });
    }
    QVariantList objects;
};

class ProjectDetails : public test::ProjectsFixture
{
protected:
    void SetUp() override
    {
        ProjectsFixture::SetUp();
        // Wraps the fixture's details repository, so every view model built in a test shares these
        // counters.
        repository = std::make_shared<ObservedDetailsRepository>(detailsRepository);
        // Built on the manual clock, so a retry happens only when a test advances that clock.
        issueSaves = std::make_shared<PendingIssueSaves>(issues, clock);
        // Every test starts from one new project, and projectId is the one the helpers target.
        projectId = createProject(QStringLiteral("Site B"));
    }

    std::unique_ptr<ProjectDetailsViewModel> open(const QString &id)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. The constructor starts the first load, and waiting until
        // processing ends means the returned view model is fully loaded.
        auto viewModel = std::make_unique<ProjectDetailsViewModel>(repository, notifications, FileUtility::shared(), id, issueSaves);
        EXPECT_TRUE(waitUntil([&] { return !viewModel->processing(); }));
        return viewModel;
    }

    /** Waits for the reload that follows an import. */
    bool imported(ProjectDetailsViewModel &viewModel, int loadsBefore)
    {
        // Both conditions are needed. With loadsBefore at 1, processing alone may already read
        // false before the reload has even begun; loads reaching 2 shows the reload started, and
        // processing being false shows it finished.
        return waitUntil([&] { return repository->loads > loadsBefore && !viewModel.processing(); });
    }

    /** Issues with `count` photographs each, made straight in the store. */
    QStringList addIssues(const QList<int> &photoCounts)
    {
        QStringList ids;
        for (int count : photoCounts) {
            // Issues are made straight in the store, bypassing the view model. Photograph i is
            // 20+i wide and 10 high, so {3, 0, 1} gives widths 20, 21, 22, then none, then 20.
            const QString id = createIssue(projectId);
            for (int i = 0; i < count; ++i)
                EXPECT_TRUE(await(dataSource->addImageToIssue(id, photo(20 + i, 10))));
            ids.append(id);
        }
        return ids;
    }

    static QStringList issueTitles(ProjectDetailsViewModel &viewModel)
    {
        QStringList titles;
        // Titles in the order the issues model shows them on screen.
        for (const IssueListItemModel &issue : viewModel.issues()->issues())
            titles.append(issue.titleText());
        return titles;
    }

    QStringList storedTitles()
    {
        QStringList titles;
        // Read from the store each time, so comparing these titles with issueTitles shows whether
        // the on-screen order was stored.
        for (const IssueListItemModel &issue : project(projectId).issues)
            titles.append(issue.titleText());
        return titles;
    }

    static QStringList stripCaptions(ProjectDetailsViewModel &viewModel)
    {
        QStringList captions;
        // One caption per photograph, each naming its issue, so the strip's order shows which
        // issue order it follows.
        for (const ImageListItemModel &image : viewModel.imagesList())
            captions.append(image.issueTitleText());
        return captions;
    }

    std::shared_ptr<ObservedDetailsRepository> repository;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    /** The issue screens' saves, as the app shares them with this screen. */
    std::shared_ptr<PendingIssueSaves> issueSaves;
    QString projectId;
};

TEST_F(ProjectDetails, LoadsTheProjectAndEveryPhotographIssueByIssue)
{
    // Three issues with four photographs in all. The issue without photographs adds nothing to the
    // strip, so index 3 belongs to the third issue.
    const QStringList ids = addIssues({3, 0, 1});
    auto viewModel = open(projectId);
    ASSERT_TRUE(viewModel->hasProject());
    EXPECT_EQ(viewModel->issues()->count(), 3);
    ASSERT_EQ(viewModel->imagesList().size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(viewModel->imagesList()[i].issueId, ids[0]);
    EXPECT_EQ(viewModel->imagesList()[3].issueId, ids[2]);
    // Within one issue the photographs come oldest first.
    EXPECT_LE(viewModel->imagesList()[0].createdAt, viewModel->imagesList()[1].createdAt) << "oldest first";

    // An unknown id still finishes loading, with no project and processing off, so open() returns
    // instead of timing out.
    auto missing = open(QStringLiteral("NO-SUCH-PROJECT"));
    EXPECT_FALSE(missing->hasProject());
    EXPECT_FALSE(missing->processing());
}

TEST_F(ProjectDetails, OnePickedPhotographBecomesAnIssueThatOpensAtOnce)
{
    auto viewModel = open(projectId);
    // A snapshot taken before the import, so imported() waits for the reload that follows it.
    const int loads = repository->loads;
    // A single photograph opens the image editor for its new issue and posts no screen toast.
    viewModel->createIssues(PickedImages({photo(40, 30)}, 0));
    ASSERT_TRUE(imported(*viewModel, loads));
    ASSERT_TRUE(viewModel->showImageEditor().has_value());
    EXPECT_EQ(viewModel->showImageEditor()->issueTitle, QStringLiteral("Issue 1"));
    EXPECT_EQ(issueTitles(*viewModel), QStringList({QStringLiteral("Issue 1")}));
    EXPECT_EQ(viewModel->showImageEditor()->issueId, viewModel->issues()->issues()[0].id);
    EXPECT_FALSE(viewModel->toastMessage().has_value());
}

TEST_F(ProjectDetails, ABatchKeepsThePickersOrderAndAnnouncesItselfOnce)
{
    // The log is created before the import, so the batch notification cannot be missed.
    NotificationLog toasts(notifications, Notifications::showToast);
    auto viewModel = open(projectId);
    const int loads = repository->loads;
    // Told apart by width: the picker's first is 30 wide, the second 20, the third 10.
    viewModel->createIssues(PickedImages({photo(30, 8), photo(20, 8), photo(10, 8)}, 0));
    ASSERT_TRUE(imported(*viewModel, loads));
    // Exactly one showToast notification is posted for the whole batch of three, and a batch does
    // not open the editor.
    ASSERT_TRUE(waitUntil([&] { return toasts.objects.size() == 1; }));
    EXPECT_EQ(toasts.objects[0].value<AlertToastData>(), AlertToastData::complete(QStringLiteral("Batch Issues create")));
    EXPECT_FALSE(viewModel->showImageEditor().has_value());

    const QList<IssueListItemModel> issues = viewModel->issues()->issues();
    ASSERT_EQ(issues.size(), 3);
    const int widths[] = {30, 20, 10};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(issues[i].titleText(), QStringLiteral("Issue %1").arg(i + 1));
        // The widths prove that issue i was made from the picker's photograph i.
        EXPECT_EQ(QImage(issues[i].images[0].location->toLocalFile()).width(), widths[i]);
    }
}

TEST_F(ProjectDetails, NothingPickedDoesNothing)
{
    NotificationLog toasts(notifications, Notifications::showToast);
    auto viewModel = open(projectId);
    viewModel->createIssues(PickedImages());
    // Events are flushed and a round trip is made through the store before checking, so an import
    // that had been started would have had the chance to be counted.
    QCoreApplication::processEvents();
    await(store->perform([](StoreConnection &) {}));
    QCoreApplication::processEvents();
    EXPECT_EQ(repository->imports, 0);
    EXPECT_TRUE(toasts.objects.isEmpty());
    EXPECT_FALSE(viewModel->toastMessage().has_value());
}

TEST_F(ProjectDetails, AnyPhotographThatFailsGivesAnErrorInsteadOfTheBatchToast)
{
    NotificationLog toasts(notifications, Notifications::showToast);
    auto viewModel = open(projectId);
    // The same view model is reused for every case, so issuesAfter is a running total.
    struct Case
    {
        const char *name;
        PickedImages picked;
        const char *message;
        int issuesAfter;
    };
    // Worked totals: 2 photographs plus 1 unreadable file make 3, and 2 issues are added. 2
    // photographs with one null image give "1 of 2", bringing the total to 3. The
    // single-photograph cases add nothing. 3 photographs plus 1 unreadable file make 4, with b.jpg
    // unreadable and c.jpg not stored, bringing the total to 5. With 5 unreadable files, only
    // three names are listed, followed by "and 2 more".
    const Case cases[] = {
        // One file of three could not be read by the picker.
        {"unreadable in a batch", PickedImages({photo(10, 8), photo(12, 8)}, 1),
         "1 of 3 photographs could not be imported", 2},
        // One image of two could not be stored.
        {"not stored in a batch", PickedImages({photo(10, 8), QImage()}, 0),
         "1 of 2 photographs could not be imported", 3},
        {"a single one not stored", PickedImages({QImage()}, 0), "Failed to save image", 3},
        {"a single one unreadable", PickedImages({}, 1), "Unable to create issue", 3},
        // Named where the picker named the files: those it could not read, then those not stored.
        {"named, unreadable and not stored",
         PickedImages({photo(10, 8), QImage(), photo(12, 8)}, 1)
             .setNames({QStringLiteral("a.jpg"), QStringLiteral("c.jpg"), QStringLiteral("d.jpg")},
                       {QStringLiteral("b.jpg")}),
         "2 of 4 photographs could not be imported: b.jpg, c.jpg", 5},
        {"named, none readable",
         PickedImages({}, 5).setNames({}, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
                                          QStringLiteral("d.jpg"), QStringLiteral("e.jpg")}),
         "5 of 5 photographs could not be imported: a.jpg, b.jpg, c.jpg and 2 more", 5},
    };
    for (const Case &c : cases) {
        // Clears the previous case's toast, so the wait below sees only this case's message.
        viewModel->clearToast();
        const int loads = repository->loads;
        viewModel->createIssues(c.picked);
        ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); })) << c.name;
        EXPECT_EQ(viewModel->toastMessage()->message, QString::fromUtf8(c.message)) << c.name;
        if (c.picked.count() > 0) {
            ASSERT_TRUE(imported(*viewModel, loads)) << c.name;
        }
        EXPECT_EQ(viewModel->issues()->count(), c.issuesAfter) << c.name;
    }
    // Imports that fail never post the batch notification that spans every screen. Their message
    // stays on this screen's toastMessage.
    EXPECT_TRUE(toasts.objects.isEmpty());
    EXPECT_FALSE(viewModel->showImageEditor().has_value());
}

// Damaged photographs (read from files cut short) that became issues are named with what the
// import says anyway; one that was not stored is counted as failed, not named.
TEST_F(ProjectDetails, DamagedPhotographsThatBecameIssuesAreNamed)
{
    auto viewModel = open(projectId);
    const QString damagedTwo = QStringLiteral("Damaged photographs, imported as far as they could be read: a.jpg, c.jpg");
    struct Case
    {
        const char *name;
        PickedImages picked;
        std::optional<AlertToastData> rootToast; // said over every screen
        std::optional<AlertToastData> screenToast; // said on the project's screen
    };
    // The batch toast carries the names of the damaged photographs as its subtitle.
    AlertToastData batch = AlertToastData::complete(QStringLiteral("Batch Issues create"));
    batch.subTitle = damagedTwo;
    // b.jpg, at index 1, is a null image that is not stored, so it is counted as failed rather
    // than named. Only c.jpg is named as damaged.
    AlertToastData failed = AlertToastData::error(QStringLiteral("1 of 3 photographs could not be imported"));
    failed.subTitle = QStringLiteral("Damaged photograph, imported as far as it could be read: c.jpg");
    const Case cases[] = {
        // The new issue's screen opens at once: the toast stands over every screen.
        {"a single one", PickedImages({photo(40, 30)}, 0, {}, {{0, QStringLiteral("IMG_7.jpg")}}),
         PickedImages::damagedToast({QStringLiteral("IMG_7.jpg")}), std::nullopt},
        {"two in a batch",
         PickedImages({photo(10, 8), photo(12, 8), photo(14, 8)}, 0, {},
                      {{0, QStringLiteral("a.jpg")}, {2, QStringLiteral("c.jpg")}}),
         batch, std::nullopt},
        {"one of them not stored",
         PickedImages({photo(10, 8), QImage(), photo(14, 8)}, 0, {},
                      {{1, QStringLiteral("b.jpg")}, {2, QStringLiteral("c.jpg")}}),
         std::nullopt, failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Created inside the loop, so each case starts with an empty log.
        NotificationLog toasts(notifications, Notifications::showToast);
        viewModel->clearToast();
        const int loads = repository->loads;
        viewModel->createIssues(c.picked);
        ASSERT_TRUE(imported(*viewModel, loads));
        // Lets a queued notification arrive before the check that none was posted.
        QCoreApplication::processEvents();
        if (c.rootToast) {
            ASSERT_TRUE(waitUntil([&] { return toasts.objects.size() == 1; }));
            EXPECT_EQ(toasts.objects[0].value<AlertToastData>(), *c.rootToast);
        } else {
            EXPECT_TRUE(toasts.objects.isEmpty());
        }
        // Compares the whole optional, so an unexpected screen toast fails this check just as a
        // missing one would.
        EXPECT_EQ(viewModel->toastMessage(), c.screenToast);
    }
}

TEST_F(ProjectDetails, TheOrderMapGivesEachIssueItsPosition)
{
    auto issue = [](const char *id) {
        IssueListItemModel record;
        if (id)
            record.id = QString::fromUtf8(id);
        return record;
    };
    // Positions are list indices and are not compacted. C gets 0, the record without an id is
    // skipped but still uses up index 1, B gets 3, and the duplicate A takes its later index, 4.
    const QHash<QString, int> orders = ProjectDetailsViewModel::issueOrderMap(
        {issue("C"), issue(nullptr), issue("A"), issue("B"), issue("A")});
    EXPECT_EQ(orders, (QHash<QString, int>{{QStringLiteral("C"), 0}, {QStringLiteral("A"), 4}, {QStringLiteral("B"), 3}}));
    EXPECT_TRUE(ProjectDetailsViewModel::issueOrderMap({}).isEmpty());
}

TEST_F(ProjectDetails, ADragReordersLiveAndTheOrderOnScreenIsStoredWhenItEnds)
{
    addIssues({0, 0, 0});
    auto viewModel = open(projectId);
    const QStringList ids = [&] {
        QStringList list;
        for (const IssueListItemModel &issue : viewModel->issues()->issues())
            list.append(*issue.id);
        return list;
    }();
    // Counts each live move the drag makes in the model.
    QSignalSpy moved(viewModel->issues(), &QAbstractItemModel::rowsMoved);

    // The third issue is dragged over the second and then the first row.
    viewModel->beginDrag(ids[2]);
    // Each dragEntered moves the dragged row to the entered row's place. Order 1,2,3 becomes
    // 1,3,2, then 3,1,2, so two moves are signalled.
    viewModel->dragEntered(ids[1]);
    viewModel->dragEntered(ids[0]);
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(issueTitles(*viewModel), QStringList({QStringLiteral("Issue 3"), QStringLiteral("Issue 1"), QStringLiteral("Issue 2")}));
    EXPECT_EQ(storedTitles(), QStringList({QStringLiteral("Issue 1"), QStringLiteral("Issue 2"), QStringLiteral("Issue 3")}))
        << "nothing is stored before the drag ends";
    // The report already lists the order on screen.
    EXPECT_EQ(viewModel->buildReportData().issues[0].title, QStringLiteral("Issue 3"));

    // Ending the drag clears the dragged id and saves the on-screen order as a position map.
    viewModel->endDrag();
    EXPECT_TRUE(viewModel->draggedIssueId().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return repository->savedOrders.size() == 1; }));
    EXPECT_EQ(repository->savedOrders[0], (QHash<QString, int>{{ids[2], 0}, {ids[0], 1}, {ids[1], 2}}));
    ASSERT_TRUE(waitUntil([&] { return storedTitles().first() == QStringLiteral("Issue 3"); }));
    EXPECT_EQ(storedTitles(), issueTitles(*viewModel));

    // A drag that ends without entering another row still stores the order, unchanged.
    viewModel->beginDrag(ids[0]);
    // Entering its own row, or an id not in the list, moves nothing. The end of the drag still
    // saves, with the same map as before.
    viewModel->dragEntered(ids[0]);
    viewModel->dragEntered(QStringLiteral("NOT-IN-THE-LIST"));
    viewModel->endDrag();
    ASSERT_TRUE(waitUntil([&] { return repository->savedOrders.size() == 2; }));
    EXPECT_EQ(repository->savedOrders[1], repository->savedOrders[0]);
    // Entering rows with no drag under way moves nothing.
    viewModel->dragEntered(ids[1]);
    // With no drag under way, neither a move nor a save happens.
    viewModel->endDrag();
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(repository->savedOrders.size(), 2);
}

TEST_F(ProjectDetails, AnOrderTheStoreRefusesIsNotLeftOnScreen)
{
    addIssues({0, 0});
    auto viewModel = open(projectId);
    const QString first = *viewModel->issues()->issues()[0].id;
    const QString second = *viewModel->issues()->issues()[1].id;
    // From here on the store refuses order saves. The view model reports false through
    // issueOrderSaved and returns to the stored order.
    repository->failOrderSaves = true;
    QSignalSpy answered(viewModel.get(), &ProjectDetailsViewModel::issueOrderSaved);
    viewModel->beginDrag(second);
    viewModel->dragEntered(first);
    viewModel->endDrag();
    ASSERT_TRUE(waitUntil([&] { return answered.count() == 1; }));
    EXPECT_FALSE(answered[0][0].toBool());
    // Waits for the reload that follows the refusal, which brings Issue 1 back to the top.
    ASSERT_TRUE(waitUntil([&] { return !viewModel->processing() && issueTitles(*viewModel).first() == QStringLiteral("Issue 1"); }));
    EXPECT_EQ(issueTitles(*viewModel), storedTitles());
}

TEST_F(ProjectDetails, ACancelledDragPutsTheOrderBackAndStoresNothing)
{
    addIssues({0, 0, 0});
    auto viewModel = open(projectId);
    const QString first = *viewModel->issues()->issues()[0].id;
    const QString third = *viewModel->issues()->issues()[2].id;
    viewModel->beginDrag(third);
    viewModel->dragEntered(first);
    ASSERT_EQ(issueTitles(*viewModel).first(), QStringLiteral("Issue 3"));
    // Cancelling restores the list and the report to the stored order without saving.
    viewModel->cancelDrag();
    EXPECT_TRUE(viewModel->draggedIssueId().isEmpty());
    EXPECT_EQ(issueTitles(*viewModel), storedTitles());
    EXPECT_EQ(viewModel->buildReportData().issues[0].title, QStringLiteral("Issue 1"));
    viewModel->endDrag(); // a late release after the cancel
    // The predicate is always false, so this is simply a 50 ms wait that gives any stray save time
    // to show up.
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(repository->savedOrders.isEmpty());
}

// Reloads (returning from an issue, pull to refresh) change rows in place, so the list keeps its
// scroll position; a reload that lands during a drag keeps the rows where the user has them.
TEST_F(ProjectDetails, ReloadsUpdateIssueRowsInPlaceAndRespectADragUnderWay)
{
    const QStringList ids = addIssues({0, 0, 0});
    auto viewModel = open(projectId);
    // Fatal mode makes any inconsistent signal from the in-place updates fail the test at once.
    QAbstractItemModelTester tester(viewModel->issues(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(viewModel->issues(), &QAbstractItemModel::modelReset);

    // Changes made straight in the store: ids[1] is renamed, a fourth issue is added and ids[0] is
    // deleted. The reload must reflect all three.
    ASSERT_TRUE(await(issues->updateIssue(ids[1], QStringLiteral("Crack"), QString(), QString())));
    const QString fourth = createIssue(projectId);
    ASSERT_TRUE(await(dataSource->deleteIssue(ids[0])));
    int loads = repository->loads;
    viewModel->loadProjectDetails();
    ASSERT_TRUE(imported(*viewModel, loads));
    EXPECT_EQ(issueTitles(*viewModel), storedTitles());
    EXPECT_EQ(issueTitles(*viewModel), QStringList({QStringLiteral("Crack"), QStringLiteral("Issue 3"), QStringLiteral("Issue 4")}));

    // Dragging Issue 4 onto Crack gives the on-screen order Issue 4, Crack, Issue 3. Issue 3 is
    // then renamed Leak in the store while the drag is still under way.
    viewModel->beginDrag(fourth);
    viewModel->dragEntered(ids[1]);
    ASSERT_TRUE(await(issues->updateIssue(ids[2], QStringLiteral("Leak"), QString(), QString())));
    loads = repository->loads;
    viewModel->loadProjectDetails();
    ASSERT_TRUE(imported(*viewModel, loads));
    EXPECT_EQ(issueTitles(*viewModel), QStringList({QStringLiteral("Issue 4"), QStringLiteral("Crack"), QStringLiteral("Leak")}))
        << "fresh rows, the order the user has";
    // After the drop, the order the user made is the one stored.
    viewModel->endDrag();
    ASSERT_TRUE(waitUntil([&] { return storedTitles() == issueTitles(*viewModel); }));
    // No model reset happens across either reload; all changes arrive row by row.
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(ProjectDetails, ThumbnailUpdatesReplaceOnlyTheirPhotograph)
{
    addIssues({2});
    auto viewModel = open(projectId);
    const QList<ImageListItemModel> before = viewModel->imagesList();
    ImageListItemModel updated = before[1];
    updated.thumbLocation = QUrl(QStringLiteral("file:///thumb/x.jpeg?v=fresh"));
    QSignalSpy changed(viewModel.get(), &ProjectDetailsViewModel::imagesListChanged);

    // A record with an unknown id and a payload that is not a record are both ignored, so only the
    // matching update signals a change.
    ImageListItemModel stranger = updated;
    stranger.id = QStringLiteral("SOMEONE-ELSE");
    notifications.post(Notifications::onThumbnailUpdated, stranger);
    notifications.post(Notifications::onThumbnailUpdated, QStringLiteral("not a record"));
    notifications.post(Notifications::onThumbnailUpdated, updated);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    // The other photograph is left exactly as it was.
    EXPECT_EQ(viewModel->imagesList()[0], before[0]);
    EXPECT_EQ(viewModel->imagesList()[1], updated);

}

TEST_F(ProjectDetails, ASavedDrawingIsWrittenOrRemovedAndAnnounced)
{
    addIssues({1});
    auto viewModel = open(projectId);
    NotificationLog announced(notifications, Notifications::imageAnnotationUpdated);
    const ImageListItemModel record = viewModel->imagesList()[0];
    // A drawing's data writes one file and announces the record.
    viewModel->saveAnnotation(QVariant::fromValue(record), QVariant(QStringLiteral("{\"shapes\":[]}")));
    ASSERT_TRUE(waitUntil([&] { return announced.objects.size() == 1; }));
    EXPECT_EQ(filesIn(FileUtility::annotationsFolder).size(), 1);
    EXPECT_EQ(announced.objects[0].value<ImageListItemModel>(), record);

    // An empty value removes the file, and the removal is announced too.
    viewModel->saveAnnotation(QVariant::fromValue(record), QVariant());
    ASSERT_TRUE(waitUntil([&] { return announced.objects.size() == 2; }));
    EXPECT_TRUE(filesIn(FileUtility::annotationsFolder).isEmpty());

    // A drawing that cannot be stored is told, and not announced as if it were.
    const QString folder = FileUtility::shared().userDocumentDirectory() + QStringLiteral("/annotations");
    // Puts a plain file where the annotations folder was, so the next write cannot succeed.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(folder);
    viewModel->saveAnnotation(QVariant::fromValue(record), QVariant(QStringLiteral("{}")));
    ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
    EXPECT_EQ(viewModel->toastMessage()->message, QStringLiteral("Unable to save annotation"));
    // Lets a wrongly posted announcement arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(announced.objects.size(), 2);
}

TEST_F(ProjectDetails, AScreenLeftBeforeItsWorkEndsIsNeverTouched)
{
    // Built without waiting for its load, then destroyed while its import is still running. The
    // store still gets both issues, and the events flushed afterwards must not reach the destroyed
    // view model.
    auto viewModel = std::make_unique<ProjectDetailsViewModel>(repository, notifications, FileUtility::shared(), projectId);
    viewModel->createIssues(PickedImages({photo(10, 8), photo(10, 8)}, 0));
    viewModel.reset();
    ASSERT_TRUE(waitUntil([&] { return project(projectId).issues.size() == 2; }));
    QCoreApplication::processEvents();
}

TEST_F(ProjectDetails, TheStripFollowsTheDroppedOrderAndKeepsItsNewThumbnails)
{
    // Photograph counts 1, 2 and 1 give the strip captions listed below.
    addIssues({1, 2, 1});
    auto viewModel = open(projectId);
    const QStringList stored = {QStringLiteral("Issue 1"), QStringLiteral("Issue 2"), QStringLiteral("Issue 2"), QStringLiteral("Issue 3")};
    ASSERT_EQ(stripCaptions(*viewModel), stored);
    // The fourth photograph, which belongs to Issue 3, gets a fresh thumbnail before the drags.
    ImageListItemModel redrawn = viewModel->imagesList()[3];
    redrawn.thumbLocation = QUrl(QStringLiteral("file:///thumb/x.jpeg?v=fresh"));
    notifications.post(Notifications::onThumbnailUpdated, redrawn);
    ASSERT_TRUE(waitUntil([&] { return viewModel->imagesList()[3] == redrawn; }));

    // A cancelled drag leaves the strip as it was.
    const QStringList ids = [&] {
        QStringList list;
        for (const IssueListItemModel &issue : viewModel->issues()->issues())
            list.append(*issue.id);
        return list;
    }();
    viewModel->beginDrag(ids[2]);
    viewModel->dragEntered(ids[0]);
    viewModel->cancelDrag();
    EXPECT_EQ(stripCaptions(*viewModel), stored);

    // Dropped at the top: the strip shows the third issue's photograph first, redrawn as it was.
    viewModel->beginDrag(ids[2]);
    viewModel->dragEntered(ids[0]);
    EXPECT_EQ(stripCaptions(*viewModel), stored) << "the strip waits for the drop";
    // Only the drop reorders the strip. Issue 3's photograph moves from index 3 to index 0 and
    // keeps its redrawn thumbnail.
    viewModel->endDrag();
    const QStringList dropped = {QStringLiteral("Issue 3"), QStringLiteral("Issue 1"), QStringLiteral("Issue 2"), QStringLiteral("Issue 2")};
    EXPECT_EQ(stripCaptions(*viewModel), dropped);
    EXPECT_EQ(viewModel->imagesList()[0], redrawn);
    // Waits until the order is stored, so the reopened screen reads the new order.
    ASSERT_TRUE(waitUntil([&] { return storedTitles().first() == QStringLiteral("Issue 3"); }));

    // And so does the project opened again, from the store.
    auto reopened = open(projectId);
    EXPECT_EQ(stripCaptions(*reopened), dropped);
}

// The issue screen stages each change as it is typed and saves it when it is left, which may be
// after the project screen below has started its reload: the reload still reads the change.
TEST_F(ProjectDetails, AReloadReadsTheIssueChangesStagedBeforeIt)
{
    const QString issueId = addIssues({1})[0];
    auto viewModel = open(projectId);
    // The typed title and comment, with the third text left empty.
    const IssueTexts typed{QStringLiteral("Cracked sill"), QStringLiteral("Bay window"), QString()};
    {
        // The gate lives only for this block. Inside it, the stage, the reload and the save are
        // issued in the order the two screens issue them.
        test::StoreGate slowStore(*store);
        issueSaves->stage(issueId, typed); // typed on the issue screen
        viewModel->loadProjectDetails(); // the issue screen is being left: the project screen reloads
        (void)issueSaves->save(issueId, typed); // the issue screen's own save on its way out
    }
    // Waits for both the reload and the pending saves to finish.
    ASSERT_TRUE(waitUntil([&] { return !viewModel->processing() && issueSaves->isEmpty(); }));
    EXPECT_EQ(issueTitles(*viewModel), QStringList{QStringLiteral("Cracked sill")});
    // The staged title reaches the strip captions and the report as well as the issue list.
    EXPECT_EQ(viewModel->imagesList()[0].issueTitleText(), QStringLiteral("Cracked sill"));
    EXPECT_EQ(viewModel->buildReportData().issues[0].title, QStringLiteral("Cracked sill"));
    EXPECT_EQ(viewModel->buildReportData().issues[0].comment, QStringLiteral("Bay window"));
}

TEST_F(ProjectDetails, AChangeAFullStoreKeptShowsOnceItIsStored)
{
    const QString issueId = addIssues({0})[0];
    auto viewModel = open(projectId);
    const QString title = QStringLiteral("Long note ") + QString(8000, QLatin1Char('.'));
    // A full store refuses the save with a transient error, and the change stays pending.
    test::setStoreFull(*store, true);
    const TaskResult<IssueListItemModel> refused = await(issueSaves->save(issueId, {title, QString(), QString()}));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().isTransient());
    int loads = repository->loads;
    // The reload shows only what is stored, the old title, because the refused change has not been
    // written.
    viewModel->loadProjectDetails();
    ASSERT_TRUE(imported(*viewModel, loads));
    EXPECT_EQ(issueTitles(*viewModel), QStringList{QStringLiteral("Issue 1")}) << "what is stored";

    test::setStoreFull(*store, false);
    loads = repository->loads;
    // Advancing the manual clock by the retry delay makes PendingIssueSaves retry. The test then
    // waits for a further details load, which shows the title that is now stored.
    clock->advance(PendingIssueSaves::retryDelay);
    ASSERT_TRUE(imported(*viewModel, loads));
    EXPECT_EQ(issueTitles(*viewModel), QStringList{title});
}

} // namespace
} // namespace plumbrook
