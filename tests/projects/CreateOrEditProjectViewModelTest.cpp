/*
 * Tests the project form's view model against the fixture's store. Each case builds a form
 * (creating when given no id, editing when given one), drives its setters and save, then waits for
 * either the saved signal or a toast and reads back what the store holds. Saving is asynchronous,
 * so every check after save() waits with waitUntil rather than looking at once. An editing form
 * loads its project first, and canSave stays false until that load has arrived.
 */
#include "ProjectsFixture.h"

#include "foundation/wiring/AppContainer.h"
#include "platform/notifications/NotificationCenter.h"
#include "projects/form/CreateOrEditProjectViewModel.h"

#include <QSignalSpy>

namespace plumbrook {
namespace {

using test::await;
using test::waitUntil;

class ProjectForm : public test::ProjectsFixture
{
protected:
    // Without an id the form creates a project; with one it edits that project. The form shares
    // the fixture's repository and notification centre, so a test can watch both.
    std::unique_ptr<CreateOrEditProjectViewModel> form(std::optional<QString> projectId = std::nullopt)
    {
        return std::make_unique<CreateOrEditProjectViewModel>(formRepository, notifications, std::move(projectId));
    }

    // Reads through the list repository, as a reloading list would, so it returns what another
    // screen sees; value() assumes the fetch succeeded.
    QList<ProjectListItemModel> stored() { return await(listRepository->fetchProjects()).value(); }

    /** Saves and waits for the store's answer: true when saved, false when a toast came instead. */
    static bool saveAndWait(CreateOrEditProjectViewModel &viewModel)
    {
        // The spy is made before save(), so an emission that comes before the first check of
        // waitUntil is still counted.
        QSignalSpy saved(&viewModel, &CreateOrEditProjectViewModel::saved);
        viewModel.save();
        EXPECT_TRUE(waitUntil([&] { return saved.count() > 0 || viewModel.toastMessage().has_value(); }));
        // Only exactly one saved signal counts as saved; a toast without the signal, or a timeout,
        // gives false.
        return saved.count() == 1;
    }
};

TEST_F(ProjectForm, ATitleIsRequiredAndSpacesAreNoTitle)
{
    auto viewModel = form();
    EXPECT_FALSE(viewModel->canSave());
    // Empty, spaces-only and mixed whitespace titles: each must be refused both by canSave and by
    // save itself, which answers with a toast.
    for (const QString &blank : {QString(), QStringLiteral("  "), QStringLiteral(" \t\n ")}) {
        SCOPED_TRACE(blank.toStdString());
        // Clears the last round's toast, so the wait below sees only this round's answer.
        viewModel->clearToast();
        viewModel->setTitle(blank);
        EXPECT_FALSE(viewModel->canSave());
        viewModel->save();
        ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value(); }));
        EXPECT_EQ(viewModel->toastMessage()->message, QStringLiteral("Title is required"));
    }
    EXPECT_TRUE(stored().isEmpty());

    viewModel->clearToast();
    // The leading space is kept: trimming only decides whether there is a title, and the stored
    // title is as typed.
    viewModel->setTitle(QStringLiteral(" Depot"));
    EXPECT_TRUE(viewModel->canSave());
    ASSERT_TRUE(saveAndWait(*viewModel));
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0].title, QStringLiteral(" Depot")) << "stored as typed";
}

TEST_F(ProjectForm, ANewProjectIsInTheStoreWhenSavedIsAnnounced)
{
    auto viewModel = form();
    viewModel->setTitle(QStringLiteral("Depot"));
    viewModel->pickDay(2024, 3, 5);
    QSignalSpy saved(viewModel.get(), &CreateOrEditProjectViewModel::saved);
    viewModel->save();
    // saving() is already true before the store answers, and canSave goes false with it.
    EXPECT_TRUE(viewModel->saving());
    EXPECT_FALSE(viewModel->canSave()) << "no second write while one is under way";
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    // Whoever reloads now sees it.
    const QList<ProjectListItemModel> projects = stored();
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(projects[0].title, QStringLiteral("Depot"));
    // Compared as a local date, so the day picked, 5 March, is the day read back whatever the time
    // zone.
    EXPECT_EQ(projects[0].projectDate->toLocalTime().date(), QDate(2024, 3, 5));
    // Empty texts are stored as empty, not absent.
    const ProjectListItemDataModel row = await(dataSource->getProjectDetails(*projects[0].id)).value();
    EXPECT_EQ(row.shortDescription, QString());
    EXPECT_EQ(row.reference, QString());
    EXPECT_EQ(row.location, QString());
    EXPECT_EQ(row.client, QString());
}

TEST_F(ProjectForm, AFailedWriteShowsWhyAndKeepsTheForm)
{
    // A trigger that aborts every insert makes the write fail inside the store, so the form's
    // failure path runs with a working connection.
    execute("CREATE TRIGGER full_disk BEFORE INSERT ON ProjectListItemDataModel BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    auto viewModel = form();
    viewModel->setTitle(QStringLiteral("Depot"));
    viewModel->setClient(QStringLiteral("Ada"));
    EXPECT_FALSE(saveAndWait(*viewModel));
    EXPECT_EQ(viewModel->toastMessage()->message, QStringLiteral("Unable to save project"));
    EXPECT_EQ(viewModel->title(), QStringLiteral("Depot"));
    EXPECT_EQ(viewModel->client(), QStringLiteral("Ada"));
    // The fields are kept and canSave is true again, so the same form can be saved once more.
    EXPECT_TRUE(viewModel->canSave());
}

TEST_F(ProjectForm, EditingWaitsForTheLoadThenUpdatesEveryField)
{
    CreateProjectInfo info;
    info.title = QStringLiteral("Depot");
    info.projectDate = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
    info.location = QStringLiteral("Leeds");
    const QString id = await(dataSource->createProject(info)).value();

    auto viewModel = form(id);
    EXPECT_TRUE(viewModel->isEditMode());
    EXPECT_FALSE(viewModel->loaded());
    // Typed before the load arrives: replaced by the stored values, and nothing can be saved yet.
    viewModel->setTitle(QStringLiteral("typed early"));
    EXPECT_FALSE(viewModel->canSave());
    ASSERT_TRUE(waitUntil([&] { return viewModel->loaded(); }));
    EXPECT_EQ(viewModel->title(), QStringLiteral("Depot"));
    EXPECT_EQ(viewModel->location(), QStringLiteral("Leeds"));
    EXPECT_EQ(viewModel->description(), QString());
    EXPECT_TRUE(viewModel->hasProjectDate());

    viewModel->setTitle(QStringLiteral("Old Depot"));
    viewModel->clearProjectDate();
    ASSERT_TRUE(saveAndWait(*viewModel));
    const ProjectListItemDataModel row = await(dataSource->getProjectDetails(id)).value();
    EXPECT_EQ(row.title, QStringLiteral("Old Depot"));
    // Clearing the date stores no date at all, unlike the texts, which become empty strings.
    EXPECT_EQ(row.projectDate, std::nullopt);
    EXPECT_EQ(row.location, QStringLiteral("Leeds"));
    EXPECT_EQ(row.shortDescription, QString()) << "an absent description becomes empty";
}

TEST_F(ProjectForm, EditingAProjectThatIsGoneNeverSaves)
{
    QList<AlertToastData> rootToasts;
    QObject listener;
    // One observer on the centre given to the form and one on the app's, to tell which of the two
    // the form posts its toast to.
    notifications.observe(Notifications::showToast, &listener, [&](const QVariant &object) {
        rootToasts.append(object.value<AlertToastData>());
    });
    int appToasts = 0;
    AppContainer::shared().notificationCenter().observe(Notifications::showToast, &listener,
                                                        [&](const QVariant &) { ++appToasts; });
    auto viewModel = form(QStringLiteral("NO-SUCH-PROJECT"));
    QSignalSpy failed(viewModel.get(), &CreateOrEditProjectViewModel::loadFailed);
    // The failure is told, and the form asks to be left rather than staying a dead end.
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1 && !rootToasts.isEmpty(); }));
    EXPECT_EQ(failed[0][0].toString(), QStringLiteral("Unable to load project"));
    EXPECT_EQ(rootToasts.size(), 1);
    EXPECT_EQ(rootToasts[0].message, QStringLiteral("Unable to load project"));
    EXPECT_EQ(appToasts, 0) << "told on the centre the form was given, not the app's";
    EXPECT_FALSE(viewModel->loaded());
    EXPECT_TRUE(viewModel->title().isEmpty());
    viewModel->setTitle(QStringLiteral("Typed"));
    EXPECT_FALSE(viewModel->canSave());

    // Gone after loading: the store's answer is shown and the form stays.
    const QString id = createProject(QStringLiteral("Depot"));
    auto loaded = form(id);
    ASSERT_TRUE(waitUntil([&] { return loaded->loaded(); }));
    // Deleted after the form has loaded, so only the save finds the project gone.
    ASSERT_TRUE(await(dataSource->deleteProjects({id})));
    EXPECT_FALSE(saveAndWait(*loaded));
    EXPECT_EQ(loaded->toastMessage()->message, QStringLiteral("Project not found"));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ProjectForm, PickingADayKeepsTheTimeOfDay)
{
    auto viewModel = form();
    viewModel->setProjectDate(QDateTime(QDate(2024, 3, 5), QTime(15, 45)));
    viewModel->pickDay(2024, 4, 1);
    EXPECT_EQ(viewModel->projectDate(), QDateTime(QDate(2024, 4, 1), QTime(15, 45)));
    // 30 February 2024 is no real day, so the date stays 1 April and its time is untouched.
    viewModel->pickDay(2024, 2, 30);
    EXPECT_EQ(viewModel->projectDate().date(), QDate(2024, 4, 1)) << "an impossible day changes nothing";
    viewModel->clearProjectDate();
    EXPECT_FALSE(viewModel->hasProjectDate());
}

TEST_F(ProjectForm, AFormLeftWhileSavingIsNeverTouched)
{
    auto viewModel = form();
    viewModel->setTitle(QStringLiteral("Depot"));
    viewModel->save();
    // The form is destroyed while its save is still pending. The write still lands, and
    // processEvents then delivers any reply that was meant for the freed form.
    viewModel.reset();
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }));
    QCoreApplication::processEvents();
}

} // namespace
} // namespace plumbrook
