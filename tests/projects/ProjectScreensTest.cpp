// The project screens' own behaviour, driven through the shipped app by their identifiers:
// edit mode and deletion, the context menu, sections and search, the edit form with its date,
// and the details header and buttons at phone and tablet widths.
#include "AppDriver.h"

#include "foundation/repositories/SettingRepository.h"
#include "foundation/store/ProjectListDataSource.h"
#include "foundation/wiring/AppContainer.h"
#include "projects/list/ProjectListViewModel.h"

#include <QImage>
#include <QTemporaryDir>


#include "AppQmlModules.h"

namespace plumbrook {
namespace {

using test::await;
using test::waitUntil;
using namespace std::chrono_literals;

// The driver is a member, so each test gets its own. SetUp waits for the page named projectsPage
// and takes the ProjectListViewModel among its children, and the test fails if either is missing.
class ProjectScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = driver.waitForPage(QStringLiteral("projectsPage"));
        ASSERT_NE(list, nullptr);
        viewModel = list->findChild<ProjectListViewModel *>();
        ASSERT_NE(viewModel, nullptr);
    }

    // Creates the project through the app container's data source instead of the form, always with
    // location "Leeds", and returns the new project's identifier.
    QString addProject(const QString &title, std::optional<QDateTime> date = std::nullopt,
                 std::optional<QString> client = std::nullopt)
    {
        CreateProjectInfo info;
        info.title = title;
        info.projectDate = date;
        info.client = client;
        info.location = QStringLiteral("Leeds");
        return await(AppContainer::shared().projectListDataSource()->createProject(info)).value();
    }

    /** What a pull to refresh does. */
    void refetch(int expectedRows)
    {
        viewModel->refresh();
        // Waits both for processing to end and for the expected count of titles, so a fetch that
        // ends before the list has redrawn does not pass early; on failure the shown titles are
        // printed.
        ASSERT_TRUE(waitUntil([&] { return !viewModel->processing() && titles().size() == expectedRows; }))
            << titles().join(QLatin1Char(',')).toStdString();
    }

    // Texts of every item with the title identifier under the list page, in the driver's order.
    QStringList titles() { return driver.texts(QStringLiteral("project_list_item_title"), list); }

    QQuickItem *row(const QString &title)
    {
        // Returns the first title item whose text matches exactly, or nullptr if none does.
        for (QQuickItem *item : driver.findAll(QStringLiteral("project_list_item_title"), list)) {
            if (item->property("text").toString() == title)
                return item;
        }
        return nullptr;
    }

    // The page's header property, read as an item; tests look for the bar buttons under it.
    QQuickItem *header(QQuickItem *page) { return page->property("header").value<QQuickItem *>(); }

    /** Whether the popup named `name` is on screen (opened, or still closing). */
    bool popupShown(const QString &name, bool fullyOpened)
    {
        // A popup counts when one of its popup items is visible and its parent has the given
        // object name. With fullyOpened false, a popup that is still closing counts too, so
        // popupGone waits until it has fully gone.
        const auto items = test::itemsUnder(driver.window->contentItem());
        return std::any_of(items.begin(), items.end(), [&](QQuickItem *item) {
            return item->inherits("QQuickPopupItem") && item->parent() && item->parent()->objectName() == name
                   && item->isVisible() && (!fullyOpened || item->parent()->property("opened").toBool());
        });
    }
    bool popupVisible(const QString &name) { return popupShown(name, true); }
    bool popupGone(const QString &name) { return !popupShown(name, false); }

    /** Holds `item` until the project's context menu opens, then lets go. */
    void longPress(QQuickItem *item)
    {
        // Presses at the item's centre and lets go only once the menu has opened, so the hold
        // lasts as long as the long press needs, whatever its threshold.
        const QPoint at = driver.centre(item);
        QTest::mousePress(driver.window, Qt::LeftButton, {}, at);
        EXPECT_TRUE(waitUntil([this] { return popupVisible(QStringLiteral("project_context_menu")); }));
        QTest::mouseRelease(driver.window, Qt::LeftButton, {}, at);
    }

    // Saves the window's current picture under the given name.
    void shoot(const QString &name) { test::saveScreenshot(driver.window, name); }

    test::AppDriver driver;
    QQuickItem *list = nullptr;
    ProjectListViewModel *viewModel = nullptr;
};

TEST_F(ProjectScreens, EditModeDeletesExactlyTheSelectedProjects)
{
    addProject(QStringLiteral("Depot"));
    const QString mill = addProject(QStringLiteral("Mill"));
    addProject(QStringLiteral("Yard"));
    refetch(3);

    QQuickItem *bar = header(list);
    // Entering edit mode swaps the bar: the delete button appears disabled with nothing selected,
    // cancel replaces the settings link, and the floating button hides.
    driver.tap(driver.find(QStringLiteral("edit_button"), bar));
    QQuickItem *deleteButton = driver.waitForItem(QStringLiteral("delete_selected_button"), bar);
    ASSERT_NE(deleteButton, nullptr);
    EXPECT_FALSE(deleteButton->isEnabled());
    EXPECT_NE(driver.find(QStringLiteral("cancel_edit_button"), bar), nullptr);
    EXPECT_EQ(driver.find(QStringLiteral("settings_link"), bar), nullptr);
    EXPECT_EQ(driver.find(QStringLiteral("create_project_button"), list), nullptr) << "no floating button while editing";

    // A tap selects instead of opening the project.
    driver.tap(row(QStringLiteral("Mill")));
    ASSERT_TRUE(waitUntil([&] { return deleteButton->isEnabled(); }));
    EXPECT_EQ(viewModel->selectedIds(), QStringList{mill});
    // The tap did not navigate; the list page is still current.
    EXPECT_EQ(driver.currentPage(), list);
    shoot(QStringLiteral("list-edit-mode"));

    driver.tap(deleteButton);
    ASSERT_TRUE(waitUntil([&] { return popupVisible(QStringLiteral("delete_projects_alert")); }));
    shoot(QStringLiteral("list-delete-alert"));
    // Deletion happens only after the alert is confirmed.
    driver.tap(driver.waitForItem(QStringLiteral("delete_alert_confirm")));
    ASSERT_TRUE(waitUntil([&] { return titles().size() == 2 && !titles().contains(QStringLiteral("Mill")); }));
    // The edit button returns once edit mode has ended, which follows the deletion after its
    // delay.
    ASSERT_TRUE(waitUntil([&] { return driver.find(QStringLiteral("edit_button"), bar) != nullptr; })) << "edit mode ends";
    EXPECT_EQ(viewModel->selectionCount(), 0);
}

TEST_F(ProjectScreens, TheContextMenuDeletesEditsOrSelectsTheProjectPressed)
{
    addProject(QStringLiteral("Depot"));
    const QString mill = addProject(QStringLiteral("Mill"));
    refetch(2);

    // "Delete" asks first; cancelling leaves nothing selected.
    longPress(row(QStringLiteral("Mill")));
    ASSERT_TRUE(waitUntil([&] { return popupVisible(QStringLiteral("project_context_menu")); }));
    shoot(QStringLiteral("list-context-menu"));
    // Choosing Delete selects the pressed project, then asks for confirmation.
    driver.tap(driver.waitForItem(QStringLiteral("context_delete")));
    ASSERT_TRUE(waitUntil([&] { return popupVisible(QStringLiteral("delete_projects_alert")); }));
    EXPECT_EQ(viewModel->selectedIds(), QStringList{mill});
    driver.tap(driver.waitForItem(QStringLiteral("delete_alert_cancel")));
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("delete_projects_alert")); }));
    // Cancelling the alert clears that selection and deletes nothing.
    EXPECT_EQ(viewModel->selectionCount(), 0);
    EXPECT_EQ(titles().size(), 2);

    // "Select" enters edit mode with the project selected.
    longPress(row(QStringLiteral("Mill")));
    ASSERT_TRUE(waitUntil([&] { return popupVisible(QStringLiteral("project_context_menu")); }));
    // Select enters edit mode with the pressed project already selected, so the delete button is
    // enabled at once.
    driver.tap(driver.waitForItem(QStringLiteral("context_select")));
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("project_context_menu")); }));
    QQuickItem *deleteButton = driver.waitForItem(QStringLiteral("delete_selected_button"), header(list));
    ASSERT_NE(deleteButton, nullptr);
    EXPECT_TRUE(deleteButton->isEnabled());
    EXPECT_EQ(viewModel->selectedIds(), QStringList{mill});
    // Cancelling edit mode clears the selection.
    driver.tap(driver.find(QStringLiteral("cancel_edit_button"), header(list)));
    ASSERT_TRUE(waitUntil([&] { return viewModel->selectionCount() == 0; }));

    // "Edit" opens the form for it.
    longPress(row(QStringLiteral("Depot")));
    ASSERT_TRUE(waitUntil([&] { return popupVisible(QStringLiteral("project_context_menu")); }));
    // Edit opens the shared project form in its update mode.
    driver.tap(driver.waitForItem(QStringLiteral("context_edit")));
    QQuickItem *form = driver.waitForPage(QStringLiteral("createOrEditProjectPage"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->property("title").toString(), QStringLiteral("Update Project"));
}

TEST_F(ProjectScreens, SectionsCountTheirProjectsAndASearchCanEmptyTheList)
{
    AppSettings byMonth;
    byMonth.projectGroupBy = ProjectGroupBy::month;
    byMonth.projectSoryBy = ProjectSoryBy::projectDate;
    // Saved before the refetch, so the list groups by month and sorts by project date.
    AppContainer::shared().settingsRepository()->saveAppSettings(byMonth);
    addProject(QStringLiteral("Depot"), QDateTime(QDate(2024, 3, 5), QTime(12, 0)), QStringLiteral("Ada"));
    addProject(QStringLiteral("Mill"), QDateTime(QDate(2024, 3, 20), QTime(12, 0)));
    addProject(QStringLiteral("Yard"), QDateTime(QDate(2024, 1, 9), QTime(12, 0)));
    refetch(3);

    // March holds Mill and Depot and January holds Yard, each header with its own count.
    EXPECT_EQ(driver.texts(QStringLiteral("project_section_header"), list),
              QStringList({QStringLiteral("March 2024 - 2 Projects"), QStringLiteral("January 2024 - 1 Projects")}));
    // Newest project date first across and within sections: Mill on the 20th, Depot on the 5th,
    // then Yard in January.
    EXPECT_EQ(titles(), QStringList({QStringLiteral("Mill"), QStringLiteral("Depot"), QStringLiteral("Yard")}));
    EXPECT_NE(driver.find(QStringLiteral("feedback_row"), list), nullptr);
    shoot(QStringLiteral("list-grouped"));

    QQuickItem *search = driver.find(QStringLiteral("project_search_field"), list);
    // "ZZZ" matches no title, so the empty state shows and the floating button and feedback row
    // hide, while the search field stays so the query can be changed.
    driver.type(search, QStringLiteral("ZZZ"));
    ASSERT_TRUE(waitUntil([&] { return driver.find(QStringLiteral("project_list_empty_state"), list) != nullptr; }));
    EXPECT_EQ(driver.find(QStringLiteral("create_project_button"), list), nullptr);
    EXPECT_EQ(driver.find(QStringLiteral("feedback_row"), list), nullptr);
    EXPECT_NE(driver.find(QStringLiteral("project_search_field"), list), nullptr) << "the search stays";
    shoot(QStringLiteral("list-search-no-match"));
    // Set through the view model rather than typed; "dep" brings back Depot alone.
    viewModel->setSearchQuery(QStringLiteral("dep"));
    ASSERT_TRUE(waitUntil([&] { return titles() == QStringList{QStringLiteral("Depot")}; }));
}

TEST_F(ProjectScreens, TheEditFormLoadsWaitsAndClearsTheDate)
{
    const QString id = addProject(QStringLiteral("Depot"), QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    refetch(1);
    driver.tap(row(QStringLiteral("Depot")));
    QQuickItem *details = driver.waitForPage(QStringLiteral("projectDetailsPage"));
    ASSERT_NE(details, nullptr);
    driver.tap(driver.waitForItem(QStringLiteral("edit_project_button"), header(details)));
    QQuickItem *form = driver.waitForPage(QStringLiteral("createOrEditProjectPage"));
    ASSERT_NE(form, nullptr);
    // The form's save button reads "Update" when editing.
    QQuickItem *update = driver.find(QStringLiteral("project_save_btn"), header(form));
    EXPECT_EQ(update->property("text").toString(), QStringLiteral("Update"));
    // The button stays disabled until the project has loaded into the form.
    ASSERT_TRUE(waitUntil([&] { return update->isEnabled(); })) << "enabled once the project has loaded";
    EXPECT_EQ(driver.find(QStringLiteral("project_title"), form)->property("text").toString(), QStringLiteral("Depot"));
    EXPECT_EQ(driver.find(QStringLiteral("job_location"), form)->property("text").toString(), QStringLiteral("Leeds"));
    // The reference field never offers dictation; the others do.
    EXPECT_EQ(driver.find(QStringLiteral("voice_mic"), driver.find(QStringLiteral("job_reference"), form)), nullptr);
    EXPECT_NE(driver.find(QStringLiteral("voice_mic"), driver.find(QStringLiteral("job_location"), form)), nullptr);

    QQuickItem *date = driver.find(QStringLiteral("date_picker_value"), form);
    // A set date shows something other than the placeholder.
    EXPECT_NE(date->property("text").toString(), QStringLiteral("Tap here to set"));
    driver.tap(date);
    ASSERT_TRUE(waitUntil([&] { return popupVisible(QStringLiteral("date_picker_popover")); }));
    shoot(QStringLiteral("form-edit-calendar"));
    // A tap outside the calendar puts it away.
    QTest::mouseClick(driver.window, Qt::LeftButton, {}, QPoint(driver.window->width() / 2, 80));
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("date_picker_popover")); }));
    // Clearing the date brings the placeholder back and removes the clear button.
    driver.tap(driver.find(QStringLiteral("date_picker_clear"), form));
    ASSERT_TRUE(waitUntil([&] { return date->property("text").toString() == QStringLiteral("Tap here to set"); }));
    EXPECT_EQ(driver.find(QStringLiteral("date_picker_clear"), form), nullptr);
    shoot(QStringLiteral("form-edit"));

    // Saving returns to the details page, and the store now holds no project date.
    driver.tap(update);
    ASSERT_NE(driver.waitForPage(QStringLiteral("projectDetailsPage")), nullptr);
    EXPECT_EQ(await(AppContainer::shared().projectListDataSource()->getProjectDetails(id)).value().projectDate, std::nullopt);
}

TEST_F(ProjectScreens, TheDetailsHeaderShowsWhatIsSetAndTheButtonsFitTheWidth)
{
    // No project date and a client are set; the location comes from addProject.
    addProject(QStringLiteral("Depot"), std::nullopt, QStringLiteral("Ada"));
    refetch(1);
    driver.tap(row(QStringLiteral("Depot")));
    QQuickItem *details = driver.waitForPage(QStringLiteral("projectDetailsPage"));
    ASSERT_NE(details, nullptr);
    ASSERT_NE(driver.waitForItem(QStringLiteral("project_details_title"), details), nullptr);
    QStringList rows;
    for (QQuickItem *info : driver.findAll(QStringLiteral("info_row"), details))
        rows.append(info->property("title").toString());
    // Only the fields that are set get a row: Location and Client, none for the date.
    EXPECT_EQ(rows, QStringList({QStringLiteral("Location"), QStringLiteral("Client")}));

    const auto buttonRow = [&](const char *name) {
        // Scene y of a named button, so buttons in different parents can be compared by row.
        return driver.find(QString::fromLatin1(name), details)->mapToScene(QPointF()).y();
    };
    // A phone: Batch Import stands below the other three.
    EXPECT_GT(buttonRow("batch_import_button"), buttonRow("import_button"));
    EXPECT_EQ(buttonRow("camera_button"), buttonRow("import_button"));
    // On a phone Batch Import's width is capped at 316.
    EXPECT_LE(driver.find(QStringLiteral("batch_import_button"), details)->width(), 316);
    // A tablet: one row.
    driver.window->resize(820, 1180);
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *batch = driver.find(QStringLiteral("batch_import_button"), details);
        return batch && batch->mapToScene(QPointF()).y() == buttonRow("import_button");
    }));
    shoot(QStringLiteral("details-tablet-no-photos"));
}

TEST_F(ProjectScreens, OnePhotographOrTheCreateButtonOpensTheNewIssue)
{
    QTemporaryDir photos;
    const QString file = photos.filePath(QStringLiteral("one.jpeg"));
    // A 320 by 240 picture saved as a JPEG in a temporary folder that is deleted with the test.
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    ASSERT_TRUE(photo.save(file));
    addProject(QStringLiteral("Depot"));
    refetch(1);
    driver.tap(row(QStringLiteral("Depot")));
    QQuickItem *details = driver.waitForPage(QStringLiteral("projectDetailsPage"));
    ASSERT_NE(details, nullptr);
    const auto shownIssues = [&] {
        QStringList titles;
        for (QQuickItem *item : driver.findAll(QStringLiteral("issue_list_item"), details))
            titles.append(item->property("issue").value<IssueListItemModel>().titleText());
        return titles;
    };

    // One photograph from the library: its new issue opens at once.
    driver.tap(driver.waitForItem(QStringLiteral("import_button"), details));
    QObject *dialog = details->findChild<QObject *>(QStringLiteral("image_picker_dialog"));
    ASSERT_TRUE(waitUntil([&] { return dialog->property("visible").toBool(); }));
    QMetaObject::invokeMethod(dialog, "close");
    QMetaObject::invokeMethod(details->findChild<QObject *>(QStringLiteral("image_picker_loader")), "load",
                              Q_ARG(QList<QUrl>, {QUrl::fromLocalFile(file)}));
    QQuickItem *issue = driver.waitForPage(QStringLiteral("issueDetailsView"));
    ASSERT_NE(issue, nullptr);
    shoot(QStringLiteral("issue-from-one-photograph"));
    // The picker's sheet, modal while it loaded, takes taps until it has faded out.
    ASSERT_TRUE(waitUntil([&] {
        const QObject *sheet = details->findChild<QObject *>(QStringLiteral("image_picker_sheet"));
        return !sheet || !sheet->property("visible").toBool();
    }));
    driver.tap(driver.find(QStringLiteral("navigation_back_button"), header(issue)));
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectDetailsPage")), details);
    // Back on the project, the issue made from the photograph is listed.
    ASSERT_TRUE(waitUntil([&] { return shownIssues() == QStringList{QStringLiteral("Issue 1")}; }));

    // "Create" makes a blank issue on its screen; back on the project it is listed.
    driver.tap(driver.waitForItem(QStringLiteral("create_issue_button"), details));
    issue = driver.waitForPage(QStringLiteral("issueDetailsView"));
    ASSERT_NE(issue, nullptr);
    // Waits until the blank issue has been given an identifier, so it exists before going back.
    ASSERT_TRUE(waitUntil([&] { return issue->property("viewModel").value<QObject *>()->property("hasIssueId").toBool(); }));
    driver.tap(driver.find(QStringLiteral("navigation_back_button"), header(issue)));
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectDetailsPage")), details);
    ASSERT_TRUE(waitUntil([&] {
        // Both issues are listed, the photographed one first.
        return shownIssues() == QStringList({QStringLiteral("Issue 1"), QStringLiteral("Issue 2")});
    }));
}

} // namespace
} // namespace plumbrook
