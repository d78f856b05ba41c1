/*
 * Tests the project list view model against the real store, through a repository wrapper that can
 * fail reads or hold back the full records while the summaries go through. Each test creates
 * projects with the fixture, builds a view model on a manual clock, waits with settle until
 * processing ends, and then checks the grouped projects, the flat row model, the selection, edit
 * mode and the toasts. The wrapper counts fetches and records deletions, so a test can tell how
 * many round trips an action caused. Held record reads start when they are asked for, but reach
 * the view model only when releaseRecords runs. That lets a test act on rows built from summaries
 * before the records arrive.
 */
#include "ManualClock.h"
#include "ProjectsFixture.h"

#include "projects/list/ProjectListViewModel.h"

#include <QAbstractItemModelTester>
#include <QPromise>
#include <QPersistentModelIndex>
#include <QSignalSpy>

namespace plumbrook {
namespace {

using test::await;
using test::waitUntil;
using namespace std::chrono_literals;

/** The real repository, with a switch that makes fetches fail. */
class SwitchableListRepository : public ProjectListRepository
{
public:
    // Wraps another repository and forwards to it every call that is not switched off, so the
    // results that do arrive come from the real store.
    explicit SwitchableListRepository(std::shared_ptr<ProjectListRepository> inner)
        : m_inner(std::move(inner))
    {
    }

    using Projects = TaskResult<QList<ProjectListItemModel>>;

    // Every call is counted, failing ones included, so tests can compare fetches to see how many
    // refetches an action set off. The fail switch is checked before the hold switch, so a failing
    // fetch is never held.
    QFuture<Projects> fetchProjects() override
    {
        ++fetches;
        // The failure comes back as an already finished future, and the inner repository is not
        // asked at all.
        if (failFetches)
            return QtFuture::makeReadyFuture(Projects::failure(QStringLiteral("disk I/O error")));
        if (!holdRecords)
            return m_inner->fetchProjects();
        // Read now, as the store would, and handed over when released.
        auto held = std::make_shared<QPromise<Projects>>();
        // Started but not finished, so the view model sees a pending fetch until releaseRecords
        // adds a result and finishes it.
        held->start();
        // The inner read begins at once, so a held result shows the store as it was when the fetch
        // was asked for, even if the store changed before the release.
        m_held.append({m_inner->fetchProjects(), held});
        return held->future();
    }
    // Counted apart from fetches and never held, so summaries can reach the view model while the
    // records wait. Either failFetches or failSummaries makes them fail.
    QFuture<Projects> fetchProjectSummaries() override
    {
        ++summaryFetches;
        if (failFetches || failSummaries)
            return QtFuture::makeReadyFuture(Projects::failure(QStringLiteral("disk I/O error")));
        return m_inner->fetchProjectSummaries();
    }
    /** Hands over the records held back, in the order they were asked for. */
    void releaseRecords(bool failed = false)
    {
        // Released in the order they were asked for. Each await blocks until that inner read has
        // finished before its result is handed over.
        for (auto &[read, held] : m_held) {
            const Projects records = test::await(read);
            // With failed set, the records already read are thrown away and a failure is handed
            // over in their place. This stands for a records read that fails after the summaries
            // succeeded.
            held->addResult(failed ? Projects::failure(QStringLiteral("disk I/O error")) : records);
            held->finish();
        }
        // Cleared, so a later release hands over only the fetches asked for since this one.
        m_held.clear();
    }
    QFuture<TaskResult<void>> deleteProjects(const QStringList &ids) override
    {
        // Each call's list is kept as passed in, before forwarding, so tests can check how many
        // deletions happened and which identifiers each one carried.
        deleted.append(ids);
        return m_inner->deleteProjects(ids);
    }
    std::optional<AppSettings> getAppSettings() const override { return m_inner->getAppSettings(); }

    // Fails both reads: fetchProjects and fetchProjectSummaries.
    bool failFetches = false;
    // Fails only the summaries; records still come from the store.
    bool failSummaries = false;
    // When set, records fetches are held until releaseRecords; summaries are not affected.
    bool holdRecords = false;
    int fetches = 0;
    int summaryFetches = 0;
    QList<QStringList> deleted;

private:
    std::shared_ptr<ProjectListRepository> m_inner;
    // Each pair is the inner read and the promise whose future went to the view model.
    QList<std::pair<QFuture<Projects>, std::shared_ptr<QPromise<Projects>>>> m_held;
};

class ProjectListViewModelTest : public test::ProjectsFixture
{
protected:
    void SetUp() override
    {
        ProjectsFixture::SetUp();
        // The wrapper forwards to the fixture's listRepository, so the projects a test creates are
        // the ones the view model reads.
        repository = std::make_shared<SwitchableListRepository>(listRepository);
    }

    std::unique_ptr<ProjectListViewModel> makeViewModel()
    {
        // Each call builds a new view model on the same repository, notifications and clock.
        // Building it starts the first fetch, as the first test shows: processing is true at once
        // and fetches is 1 after it settles.
        auto viewModel = std::make_unique<ProjectListViewModel>(repository, notifications, clock);
        return viewModel;
    }

    static bool settle(ProjectListViewModel &viewModel)
    {
        // Returns waitUntil's own result, so callers can ASSERT it; false means processing was
        // still true when waitUntil gave up.
        return waitUntil([&] { return !viewModel.processing(); });
    }

    // Walks the groups in order and each group's projects in order, so the titles come out top to
    // bottom as shown across all sections.
    static QStringList titles(const ProjectListViewModel &viewModel)
    {
        QStringList list;
        for (const ProjectListGroup &group : viewModel.projects()) {
            for (const ProjectListItemModel &project : group.projects)
                list.append(project.titleText());
        }
        return list;
    }

    std::shared_ptr<SwitchableListRepository> repository;
    // Time moves only when a test calls advance, so delays such as leaveEditModeDelay are stepped
    // exactly and never elapse on their own.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
};

TEST_F(ProjectListViewModelTest, StartsProcessingWithoutSectionsThenShowsTheFetchedProjects)
{
    createProject(QStringLiteral("Depot"));
    createProject(QStringLiteral("Mill"));
    // Made within one tick of the clock: set the creation times apart (milliseconds since 1970).
    execute("UPDATE ProjectListItemDataModel SET created_at = 1700000000000 WHERE title = 'Depot'");
    execute("UPDATE ProjectListItemDataModel SET created_at = 1700000100000 WHERE title = 'Mill'");
    auto viewModel = makeViewModel();
    // Before the first fetch ends, the list is processing and has no sections, and the floating
    // button stays hidden while there is nothing to show.
    EXPECT_TRUE(viewModel->processing());
    EXPECT_TRUE(viewModel->projects().isEmpty());
    EXPECT_FALSE(viewModel->showFabButton());

    ASSERT_TRUE(settle(*viewModel));
    // No stored settings: one untitled section, newest first.
    ASSERT_EQ(viewModel->projects().size(), 1);
    EXPECT_FALSE(viewModel->projects()[0].groupTitle.has_value());
    EXPECT_EQ(titles(*viewModel), QStringList({QStringLiteral("Mill"), QStringLiteral("Depot")}));
    EXPECT_TRUE(viewModel->showFabButton());
    // The row model has one row per project; sections are not counted as rows.
    EXPECT_EQ(viewModel->rows()->count(), 2);
    // Only the fetch started by construction has run.
    EXPECT_EQ(repository->fetches, 1);
}

TEST_F(ProjectListViewModelTest, SearchRegroupsAtOnceWithTheSettingsReadAfresh)
{
    // Only this project has a project date; Depot has none.
    createProject(QStringLiteral("Site plan B"), QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    createProject(QStringLiteral("Depot"));
    auto viewModel = makeViewModel();
    ASSERT_TRUE(settle(*viewModel));

    // The filter applies at once, since the titles are checked without waiting. It ignores case:
    // "PLAN" matches "Site plan B".
    viewModel->setSearchQuery(QStringLiteral("PLAN"));
    EXPECT_EQ(titles(*viewModel), QStringList({QStringLiteral("Site plan B")}));
    viewModel->setSearchQuery(QStringLiteral("nothing"));
    EXPECT_TRUE(viewModel->projects().isEmpty());
    // With no matching project the sections are empty and the floating button hides again.
    EXPECT_FALSE(viewModel->showFabButton());

    AppSettings byMonth;
    byMonth.projectGroupBy = ProjectGroupBy::month;
    byMonth.projectSoryBy = ProjectSoryBy::projectDate;
    // The settings change in the store after the view model was built. Clearing the search
    // regroups by month, so the settings are read on each regroup.
    settings->stored = byMonth;
    viewModel->setSearchQuery(QString());
    // Month grouping now gives two sections, where the default gave one.
    ASSERT_EQ(viewModel->projects().size(), 2);
    EXPECT_TRUE(viewModel->projects()[1].groupTitle.has_value());
    EXPECT_EQ(repository->fetches, 1) << "searching does not fetch";
}

TEST_F(ProjectListViewModelTest, AFailedFetchKeepsTheListAndSaysSoEachTime)
{
    createProject(QStringLiteral("Depot"));
    auto viewModel = makeViewModel();
    ASSERT_TRUE(settle(*viewModel));
    // The spy starts after the first load, so it counts only the toast changes from the failing
    // fetches below.
    QSignalSpy toasts(viewModel.get(), &BaseViewModel::toastMessageChanged);

    repository->failFetches = true;
    // The failed fetch ends processing and sets a toast, and the list loaded before stays as it
    // was.
    viewModel->fetchProjects();
    ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
    EXPECT_FALSE(viewModel->processing());
    EXPECT_EQ(viewModel->toastMessage()->message, QStringLiteral("Error fetching projects"));
    EXPECT_EQ(titles(*viewModel), QStringList({QStringLiteral("Depot")}));

    // Clearing counts as a change too: set, cleared and set again make 3 signals, so each failed
    // fetch tells its failure anew.
    viewModel->clearToast();
    viewModel->fetchProjects();
    ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
    EXPECT_EQ(toasts.count(), 3);
}

TEST_F(ProjectListViewModelTest, DeletingRemovesExactlyTheSelectedProjectsAndRefetches)
{
    const QString depot = createProject(QStringLiteral("Depot"));
    const QString mill = createProject(QStringLiteral("Mill"));
    createProject(QStringLiteral("Yard"));
    auto viewModel = makeViewModel();
    ASSERT_TRUE(settle(*viewModel));

    viewModel->select(depot);
    viewModel->toggleSelected(mill);
    // Toggling an empty identifier is ignored, so the count stays at 2.
    viewModel->toggleSelected(QString());
    EXPECT_EQ(viewModel->selectionCount(), 2);
    // An empty identifier is added on purpose; only the two real ones reach the repository.
    viewModel->deleteSelectedProjects(viewModel->selectedIds() + QStringList{QString()});
    // Deletion triggers a refetch, which is the second fetch in this test; waiting for it lets the
    // titles reflect the removal.
    ASSERT_TRUE(waitUntil([&] { return repository->fetches == 2 && !viewModel->processing(); }));
    EXPECT_EQ(titles(*viewModel), QStringList({QStringLiteral("Yard")}));
    ASSERT_EQ(repository->deleted.size(), 1);
    EXPECT_EQ(repository->deleted[0].size(), 2) << "empty identifiers are skipped";
    // The deleted projects left the selection with the refetch.
    EXPECT_EQ(viewModel->selectionCount(), 0);
}

TEST_F(ProjectListViewModelTest, EditModeEndsAtOnceOnCancelAndOnlyAfterItsDelayOnAConfirmedDeletion)
{
    const QString depot = createProject(QStringLiteral("Depot"));
    const QString mill = createProject(QStringLiteral("Mill"));
    createProject(QStringLiteral("Yard"));
    auto viewModel = makeViewModel();
    ASSERT_TRUE(settle(*viewModel));
    QSignalSpy editModeChanges(viewModel.get(), &ProjectListViewModel::isEditModeChanged);

    // Edit mode is entered and a project selected, then cancelled: endEditMode leaves edit mode
    // and clears the selection at once, without the clock moving.
    viewModel->setEditMode(true);
    viewModel->select(depot);
    viewModel->endEditMode();
    EXPECT_FALSE(viewModel->isEditMode());
    EXPECT_EQ(viewModel->selectionCount(), 0);

    viewModel->setEditMode(true);
    viewModel->select(depot);
    viewModel->select(mill);
    // Confirming passes the selected identifiers to the repository straight away, since deleted is
    // checked without waiting. The ids are compared as a set because their order is not fixed.
    viewModel->confirmDeletion();
    ASSERT_EQ(repository->deleted.size(), 1);
    EXPECT_EQ(QSet<QString>(repository->deleted[0].begin(), repository->deleted[0].end()), QSet<QString>({depot, mill}));
    // 1 ms short of the delay, edit mode and both selected projects are still there.
    clock->advance(ProjectListViewModel::leaveEditModeDelay - 1ms);
    EXPECT_TRUE(viewModel->isEditMode());
    EXPECT_EQ(viewModel->selectionCount(), 2);
    // Its time, not the deletion, ends edit mode: the deletion has not even been refetched yet.
    clock->advance(1ms);
    EXPECT_FALSE(viewModel->isEditMode());
    EXPECT_EQ(viewModel->selectionCount(), 0);
    EXPECT_EQ(repository->fetches, 1);
    // Four changes: on, off by cancel, on again, and off when the delay ran out.
    EXPECT_EQ(editModeChanges.count(), 4);

    // Only now does the refetch that follows the deletion run, after edit mode has already ended.
    ASSERT_TRUE(waitUntil([&] { return repository->fetches == 2 && !viewModel->processing(); }));
    EXPECT_EQ(titles(*viewModel), QStringList({QStringLiteral("Yard")}));
    EXPECT_FALSE(viewModel->isEditMode());
}

TEST_F(ProjectListViewModelTest, TheSelectionIsKeptByIdentifierClearedOnRefreshAndPrunedOnRefetch)
{
    const QString depot = createProject(QStringLiteral("Depot"));
    const QString mill = createProject(QStringLiteral("Mill"));
    auto viewModel = makeViewModel();
    ASSERT_TRUE(settle(*viewModel));

    viewModel->select(depot);
    viewModel->select(mill);
    // The project changes elsewhere: the refetched record differs, the selection still holds it.
    UpdateProjectInfo renamed;
    renamed.title = QStringLiteral("Old Depot");
    // The project is renamed straight through the data source, behind the view model's back.
    ASSERT_TRUE(await(dataSource->updateProject(depot, renamed)));
    // And the other one is deleted elsewhere: it leaves the selection.
    ASSERT_TRUE(await(dataSource->deleteProjects({mill})));
    viewModel->fetchProjects();
    ASSERT_TRUE(settle(*viewModel));
    // Selection is kept by identifier: the renamed Depot stays selected, and Mill, which is gone,
    // is pruned.
    EXPECT_EQ(viewModel->selectedIds(), QStringList({depot}));
    const QModelIndex row = viewModel->rows()->index(0);
    // Depot is the only row left, so row 0 is the one that must show as selected.
    EXPECT_TRUE(row.data(ProjectListRowsModel::SelectedRole).toBool());

    // Refresh clears the selection at once, before its fetch has finished, and the row's selected
    // role follows.
    viewModel->refresh();
    EXPECT_EQ(viewModel->selectionCount(), 0);
    EXPECT_FALSE(viewModel->rows()->index(0).data(ProjectListRowsModel::SelectedRole).toBool());
    // Lets the fetch started by refresh finish inside the test.
    ASSERT_TRUE(settle(*viewModel));
}

TEST_F(ProjectListViewModelTest, SectionHeadersCountTheirProjects)
{
    AppSettings byMonth;
    byMonth.projectGroupBy = ProjectGroupBy::month;
    byMonth.projectSoryBy = ProjectSoryBy::projectDate;
    // Stored before the view model is built, so the first fetch already groups by month and sorts
    // by project date.
    settings->stored = byMonth;
    const QDateTime march(QDate(2024, 3, 5), QTime(12, 0));
    createProject(QStringLiteral("A"), march);
    createProject(QStringLiteral("B"));
    auto viewModel = makeViewModel();
    ASSERT_TRUE(settle(*viewModel));
    // Two projects in two sections still make two rows; the section text rides on each row as a
    // role.
    ASSERT_EQ(viewModel->rows()->count(), 2);
    EXPECT_EQ(viewModel->rows()->index(0).data(ProjectListRowsModel::SectionRole).toString(), QString());
    // The header counts its projects, and the count is always followed by "Projects": one project
    // gives " - 1 Projects".
    EXPECT_TRUE(viewModel->rows()->index(1).data(ProjectListRowsModel::SectionRole).toString().endsWith(
        QStringLiteral(" - 1 Projects")));
}

TEST_F(ProjectListViewModelTest, AListLeftBeforeItsFetchEndsIsNeverTouched)
{
    createProject(QStringLiteral("Depot"));
    auto viewModel = makeViewModel();
    // A second fetch on top of the one started by construction, so two are pending when the view
    // model goes.
    viewModel->fetchProjects();
    // The view model is destroyed while both fetches are still running.
    viewModel.reset();
    // The fetches finish after the view model is gone.
    QCoreApplication::processEvents();
    // Both fetches reached the repository before it was destroyed or after; waiting until both are
    // counted makes sure both were asked for.
    ASSERT_TRUE(waitUntil([&] { return repository->fetches == 2; }));
    // An empty store job plus another event pass gives the finished fetches' continuations their
    // turn after the view model is gone; the test passes if nothing touches it.
    await(store->perform([](StoreConnection &) {}));
    QCoreApplication::processEvents();
}


// A refetch or a search changes rows in place: no reset, so the list keeps its place and a
// row that stays keeps its index object.
TEST_F(ProjectListViewModelTest, RefetchesAndSearchesUpdateRowsInPlace)
{
    // Five projects, so searches can hide and show different subsets.
    for (const char *title : {"Depot", "Mill", "Yard", "Dock", "Barn"})
        createProject(QString::fromLatin1(title));
    auto viewModel = makeViewModel();
    ASSERT_TRUE(settle(*viewModel));
    ProjectListRowsModel *rows = viewModel->rows();
    // Fatal mode stops the test at the first row insert, remove or change signal that disagrees
    // with the model's own counts.
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Counts resets, which must stay at 0 throughout: every change has to be an in-place insert,
    // remove or update.
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    ASSERT_EQ(rows->rowCount(), 5);
    // Row order matches titles order because all projects share one untitled section.
    const QPersistentModelIndex mill = rows->index(titles(*viewModel).indexOf(QStringLiteral("Mill")));

    const auto shownTitles = [&] {
        QStringList list;
        for (int row = 0; row < rows->rowCount(); ++row)
            list.append(rows->index(row).data(ProjectListRowsModel::ProjectRole).value<ProjectListItemModel>().titleText());
        return list;
    };

    // "d" matches Depot and Dock through their capital D and Yard through its last letter, so the
    // search ignores case.
    viewModel->setSearchQuery(QStringLiteral("d"));
    EXPECT_EQ(shownTitles(), titles(*viewModel));
    EXPECT_EQ(shownTitles().size(), 3) << "Depot, Yard and Dock";
    // Of the five titles only Mill contains an "i".
    viewModel->setSearchQuery(QStringLiteral("i"));
    EXPECT_EQ(shownTitles(), QStringList{QStringLiteral("Mill")});
    viewModel->setSearchQuery(QString());
    EXPECT_EQ(shownTitles(), titles(*viewModel));

    // A sixth project appears in the store and only a refetch shows it: the rows grow to 6 without
    // a reset.
    createProject(QStringLiteral("Quay"));
    viewModel->fetchProjects();
    ASSERT_TRUE(settle(*viewModel));
    EXPECT_EQ(shownTitles(), titles(*viewModel));
    EXPECT_EQ(rows->rowCount(), 6);
    EXPECT_EQ(resets.count(), 0);
    // Mill went out and came back: a new index. A refetch alone keeps the row's own.
    const QPersistentModelIndex depot = rows->index(shownTitles().indexOf(QStringLiteral("Depot")));
    viewModel->fetchProjects();
    ASSERT_TRUE(settle(*viewModel));
    EXPECT_TRUE(depot.isValid());
    EXPECT_EQ(depot.data(ProjectListRowsModel::ProjectRole).value<ProjectListItemModel>().titleText(), QStringLiteral("Depot"));
    // Mill's row was removed while the "d" search was on, so its persistent index stays invalid
    // even after the row returned.
    EXPECT_FALSE(mill.isValid()) << "it was removed by the search";
}

// Deleting removes exactly the rows shown as selected.
TEST_F(ProjectListViewModelTest, ASearchDropsTheSelectionOfTheProjectsItHides)
{
    const QString depot = createProject(QStringLiteral("Depot"));
    const QString mill = createProject(QStringLiteral("Mill"));
    auto viewModel = makeViewModel();
    ASSERT_TRUE(settle(*viewModel));
    viewModel->select(depot);
    viewModel->select(mill);
    ASSERT_EQ(viewModel->selectionCount(), 2);

    // "mil" hides Depot, and its selection goes with it.
    viewModel->setSearchQuery(QStringLiteral("mil"));
    EXPECT_EQ(viewModel->selectedIds(), QStringList{mill});
    viewModel->setSearchQuery(QString());
    EXPECT_EQ(viewModel->selectedIds(), QStringList{mill}) << "it does not come back selected";

    // Only Mill is deleted; the test waits until Depot alone is listed.
    viewModel->deleteSelectedProjects(viewModel->selectedIds());
    ASSERT_TRUE(waitUntil([&] { return titles(*viewModel) == QStringList{QStringLiteral("Depot")}; }));
}

// The rows come from the summaries; the records that follow show the same rows, and whatever
// the user did in between (search, select, delete, open) holds as it would over the records.
TEST_F(ProjectListViewModelTest, TheUserActsOnTheSummariesRowsBeforeTheRecordsArrive)
{
    const QString depot = createProject(QStringLiteral("Depot"));
    const QString mill = createProject(QStringLiteral("Mill"));
    const QString yard = createProject(QStringLiteral("Yard"));
    // Two issues on Mill, so issue counts from summaries and issue lists from records can be
    // checked.
    for (const QString &title : {QStringLiteral("Crack"), QStringLiteral("Leak")})
        ASSERT_TRUE(await(dataSource->createIssue(mill, title, std::nullopt, std::nullopt)));
    // Distinct creation times order the list newest first: Yard, Mill, Depot.
    execute("UPDATE ProjectListItemDataModel SET created_at = 1700000000000 WHERE title = 'Depot'");
    execute("UPDATE ProjectListItemDataModel SET created_at = 1700000100000 WHERE title = 'Mill'");
    execute("UPDATE ProjectListItemDataModel SET created_at = 1700000200000 WHERE title = 'Yard'");
    // From here the records wait for releaseRecords, while the summaries come through.
    repository->holdRecords = true;
    auto viewModel = makeViewModel();
    ProjectListRowsModel *rows = viewModel->rows();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(settle(*viewModel)) << "the summaries end processing";
    EXPECT_EQ(rows->count(), 3);
    const auto shown = [&] {
        QStringList list;
        for (int row = 0; row < rows->rowCount(); ++row) {
            const auto project = rows->index(row).data(ProjectListRowsModel::ProjectRole).value<ProjectListItemModel>();
            // Each row is shown as title, issue count and thumbnail URL, so Mill from summaries
            // reads "Mill:2:" with an empty thumbnail.
            list.append(project.titleText() + QLatin1Char(':') + QString::number(project.issueCount()) + QLatin1Char(':')
                        + project.thumbImageUrl().toString());
        }
        return list;
    };
    const QStringList fromSummaries = shown();
    EXPECT_TRUE(fromSummaries.contains(QStringLiteral("Mill:2:")));

    // Search, select and start a deletion over the summaries' rows.
    viewModel->setSearchQuery(QStringLiteral("d"));
    // "d" matches Yard and Depot, still newest first.
    EXPECT_EQ(titles(*viewModel), (QStringList{QStringLiteral("Yard"), QStringLiteral("Depot")}));
    viewModel->select(depot);
    viewModel->select(yard);
    // Narrowing to "yard" hides Depot and drops it from the selection.
    viewModel->setSearchQuery(QStringLiteral("yard"));
    EXPECT_EQ(viewModel->selectedIds(), QStringList{yard});
    QSignalSpy finished(viewModel.get(), &ProjectListViewModel::fetchFinished);
    // Summaries alone ended processing but did not emit fetchFinished; it waits for the records.
    EXPECT_EQ(finished.count(), 0);

    // The records arrive: the same rows, searched and selected as before.
    repository->releaseRecords();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(titles(*viewModel), QStringList{QStringLiteral("Yard")});
    EXPECT_EQ(viewModel->selectedIds(), QStringList{yard});
    viewModel->setSearchQuery(QString());
    // With the search cleared, the records give the same title, issue count and thumbnail on every
    // row as the summaries did.
    EXPECT_EQ(shown(), fromSummaries);
    const auto millRecord = std::find_if(viewModel->projectsData().cbegin(), viewModel->projectsData().cend(),
                                         [&](const ProjectListItemModel &project) { return project.id == mill; });
    ASSERT_NE(millRecord, viewModel->projectsData().cend());
    EXPECT_EQ(millRecord->issues.size(), 2) << "the records carry the issues";

    // A deletion asked for before the records come removes exactly the selection.
    viewModel->select(mill);
    viewModel->deleteSelectedProjects(viewModel->selectedIds());
    // The refetch after the deletion is the second fetch; its summaries end processing while its
    // records are held again.
    ASSERT_TRUE(waitUntil([&] { return repository->fetches == 2 && !viewModel->processing(); }));
    ASSERT_EQ(repository->deleted.size(), 1);
    EXPECT_EQ(QSet<QString>(repository->deleted[0].begin(), repository->deleted[0].end()), QSet<QString>({mill, yard}));
    // The summaries already show the result of the deletion.
    EXPECT_EQ(titles(*viewModel), QStringList{QStringLiteral("Depot")});
    // Releases the records of the refetch that followed the deletion.
    repository->releaseRecords();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    EXPECT_EQ(titles(*viewModel), QStringList{QStringLiteral("Depot")});
    // The deleted projects left the selection once their records were gone.
    EXPECT_EQ(viewModel->selectionCount(), 0);
}

// A store that fails says so once per fetch, whichever read failed; summaries that fail alone
// leave the list processing until the records come.
TEST_F(ProjectListViewModelTest, AFailingReadIsToldOncePerFetch)
{
    createProject(QStringLiteral("Depot"));
    // Without WHERE, this sets the creation time of every project, which here is only Depot.
    execute("UPDATE ProjectListItemDataModel SET created_at = 1700000000000");
    // Only summaries fail. The records still show the rows and no toast is raised, so a summaries
    // failure alone is not told.
    repository->failSummaries = true;
    auto viewModel = makeViewModel();
    ASSERT_TRUE(settle(*viewModel));
    EXPECT_EQ(titles(*viewModel), QStringList{QStringLiteral("Depot")}) << "the records show the rows";
    EXPECT_FALSE(viewModel->toastMessage().has_value());

    // Summaries shown, records failed: the rows stay, the failure is told.
    repository->failSummaries = false;
    // Summaries work again and records are held, so the next fetch shows summary rows first.
    repository->holdRecords = true;
    createProject(QStringLiteral("Mill"));
    // A later creation time puts Mill above Depot.
    execute("UPDATE ProjectListItemDataModel SET created_at = 1700000100000 WHERE title = 'Mill'");
    QSignalSpy toasts(viewModel.get(), &BaseViewModel::toastMessageChanged);
    viewModel->fetchProjects();
    // The summaries show both rows and end processing while the records are still held.
    ASSERT_TRUE(waitUntil([&] { return titles(*viewModel).size() == 2; }));
    EXPECT_FALSE(viewModel->processing());
    // The held records fail after the summaries succeeded.
    repository->releaseRecords(true);
    ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
    EXPECT_EQ(viewModel->toastMessage()->message, QStringLiteral("Error fetching projects"));
    // A single toast for the whole fetch, not one per read.
    EXPECT_EQ(toasts.count(), 1);
    // The rows taken from the summaries stay in place after the records failed.
    EXPECT_EQ(titles(*viewModel), (QStringList{QStringLiteral("Mill"), QStringLiteral("Depot")}));
}

} // namespace
} // namespace plumbrook
