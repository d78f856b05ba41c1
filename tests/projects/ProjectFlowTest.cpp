// A person's road through the projects screens, in the app as it ships: create a project, see
// it listed, open it, import two photographs, reorder the two issues they became, and find that
// order again after the app has been started anew (a second process on the same state folder).
#include "AppDriver.h"

#include "projects/details/ProjectDetailsViewModel.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "AppQmlModules.h"

namespace plumbrook {
namespace {

using test::waitUntil;
using namespace std::chrono_literals;

/** Opens the first project of the list and returns its details page. */
QQuickItem *openFirstProject(test::AppDriver &driver)
{
    // Waits for the projects page, then for a title item inside it, and taps that title to open
    // its project; callers check the returned details page against null before using it.
    QQuickItem *list = driver.waitForPage(QStringLiteral("projectsPage"));
    QQuickItem *title = driver.waitForItem(QStringLiteral("project_list_item_title"), list);
    driver.tap(title);
    return driver.waitForPage(QStringLiteral("projectDetailsPage"));
}

/** The issue titles of the details page, top to bottom, as shown. */
QStringList shownIssues(test::AppDriver &driver, QQuickItem *details)
{
    // Each row carries its data in an "issue" property holding an IssueListItemModel, so titles
    // come from that model rather than from visible text; the list follows the order findAll
    // returns.
    QStringList titles;
    for (QQuickItem *row : driver.findAll(QStringLiteral("issue_list_item"), details))
        titles.append(row->property("issue").value<IssueListItemModel>().titleText());
    return titles;
}

// Saves a screenshot of the whole driver window under the given name.
void shoot(test::AppDriver &driver, const QString &name)
{
    // Pending events are handled first so that the most recent change, such as typed text or a
    // moved row, is drawn before the capture.
    QCoreApplication::processEvents();
    test::saveScreenshot(driver.window, name);
}

/** The second process of the flow: the app started anew on the state the first one left. */
void checkTheOrderSavedBeforeTheRestart()
{
    // A fresh driver in the restarted process: nothing is reordered here, so any order seen must
    // come from the state the first process saved.
    test::AppDriver driver;
    QQuickItem *details = openFirstProject(driver);
    ASSERT_NE(details, nullptr);
    // The issues may load after the page appears, so the check waits for both rows before
    // comparing their order.
    ASSERT_TRUE(waitUntil([&] { return shownIssues(driver, details).size() == 2; }));
    EXPECT_EQ(shownIssues(driver, details), QStringList({QStringLiteral("Issue 2"), QStringLiteral("Issue 1")}));
}

// The test runs twice: the first run does the whole flow and then calls rerunOnSameHome, which
// starts a second process where isRerun is true and only the restart check runs.
TEST(ProjectFlow, CreateImportReorderAndTheOrderSurvivesARestart)
{
    if (test::isRerun()) {
        checkTheOrderSavedBeforeTheRestart();
        return;
    }
    // The photos live in a temporary folder; the jpeg suffix of each path lets QImage::save choose
    // the format.
    QTemporaryDir photos;
    const QList<QUrl> files = {QUrl::fromLocalFile(photos.filePath(QStringLiteral("wide.jpeg"))),
                               QUrl::fromLocalFile(photos.filePath(QStringLiteral("tall.jpeg")))};
    {
        // The two images differ in shape, 640x480 against 480x640, so a later width check can tell
        // which photo ended up in which issue.
        QImage wide(640, 480, QImage::Format_RGB32);
        wide.fill(QColor(0x4a, 0x7b, 0xd0));
        ASSERT_TRUE(wide.save(files[0].toLocalFile()));
        QImage tall(480, 640, QImage::Format_RGB32);
        tall.fill(QColor(0xd0, 0x7b, 0x4a));
        ASSERT_TRUE(tall.save(files[1].toLocalFile()));
    }

    {
        // This block ends the first app's driver before the restart at the bottom, so the second
        // process is the only one using the shared state.
        test::AppDriver driver;
        QQuickItem *list = driver.waitForPage(QStringLiteral("projectsPage"));
        ASSERT_NE(list, nullptr);
        // With no projects the list shows an empty state, and creation goes through its own button
        // instead of the floating one.
        ASSERT_TRUE(waitUntil([&] { return driver.find(QStringLiteral("project_list_empty_state"), list) != nullptr; }));
        EXPECT_EQ(driver.find(QStringLiteral("create_project_button"), list), nullptr) << "no floating button without projects";
        shoot(driver, QStringLiteral("list-empty"));

        // Create a project.
        driver.tap(driver.find(QStringLiteral("empty_create_project_button"), list));
        QQuickItem *form = driver.waitForPage(QStringLiteral("createOrEditProjectPage"));
        ASSERT_NE(form, nullptr);
        // The save button sits in the form's header item, not in the form body, so the search
        // starts from the header.
        QQuickItem *save = driver.find(QStringLiteral("project_save_btn"), form->property("header").value<QQuickItem *>());
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->property("text").toString(), QStringLiteral("Save"));
        EXPECT_FALSE(save->isEnabled()) << "no title yet";
        driver.type(driver.find(QStringLiteral("project_title"), form), QStringLiteral("Site B"));
        driver.type(driver.find(QStringLiteral("client_name"), form), QStringLiteral("Ada"));
        // Save becomes enabled only once a title is present; the wait covers the binding updating
        // after typing.
        ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
        shoot(driver, QStringLiteral("form-create"));
        driver.tap(save);

        // The list shows it.
        list = driver.waitForPage(QStringLiteral("projectsPage"));
        // The page is fetched again after saving, and the wait allows the new project to arrive in
        // the list.
        ASSERT_TRUE(waitUntil([&] {
            return driver.texts(QStringLiteral("project_list_item_title"), list) == QStringList{QStringLiteral("Site B")};
        }));
        EXPECT_EQ(driver.texts(QStringLiteral("project_list_item_subtitle"), list), QStringList{QStringLiteral("For: Ada")});
        EXPECT_EQ(driver.texts(QStringLiteral("project_list_item_issue_count"), list), QStringList{QStringLiteral("0 Issue(s)")});
        EXPECT_NE(driver.waitForItem(QStringLiteral("create_project_button"), list), nullptr);

        // Open it and import two photographs through the batch picker.
        QQuickItem *details = openFirstProject(driver);
        ASSERT_NE(details, nullptr);
        ASSERT_NE(driver.waitForItem(QStringLiteral("no_issue_text"), details), nullptr);
        shoot(driver, QStringLiteral("details-empty"));
        // The batch button opens a file dialog that the test cannot click through, so it waits for
        // the dialog to show, closes it, and hands the two URLs straight to the loader's load
        // method in wide-then-tall order.
        driver.tap(driver.waitForItem(QStringLiteral("batch_import_button"), details));
        ASSERT_TRUE(waitUntil([&] {
            QObject *fileDialog = details->findChild<QObject *>(QStringLiteral("image_picker_dialog"));
            return fileDialog && fileDialog->property("visible").toBool();
        }));
        QObject *fileDialog = details->findChild<QObject *>(QStringLiteral("image_picker_dialog"));
        QMetaObject::invokeMethod(fileDialog, "close");
        QObject *loader = details->findChild<QObject *>(QStringLiteral("image_picker_loader"));
        ASSERT_NE(loader, nullptr);
        QMetaObject::invokeMethod(loader, "load", Q_ARG(QList<QUrl>, files));

        // The view model is reached as a child of the details page to read its data directly.
        auto *viewModel = details->findChild<ProjectDetailsViewModel *>();
        ASSERT_NE(viewModel, nullptr);
        ASSERT_TRUE(waitUntil([&] { return shownIssues(driver, details).size() == 2; }));
        EXPECT_EQ(shownIssues(driver, details), QStringList({QStringLiteral("Issue 1"), QStringLiteral("Issue 2")}));
        QQuickItem *strip = driver.waitForItem(QStringLiteral("photo_strip"), details);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(viewModel->imagesList().size(), 2);
        // The photo strip holds one page per photograph, so two images give a count of 2.
        EXPECT_TRUE(waitUntil([&] { return strip->property("count").toInt() == 2; })) << "a page per photograph";
        // One issue per photograph, in the picker's order.
        EXPECT_EQ(QImage(viewModel->issues()->issues()[0].images[0].location->toLocalFile()).width(), 640);
        EXPECT_EQ(QImage(viewModel->issues()->issues()[1].images[0].location->toLocalFile()).width(), 480);
        // The toast lives under the window's root, not under the details page, so it is searched
        // from there.
        QQuickItem *rootToast = driver.window->findChild<QQuickItem *>(QStringLiteral("rootToast"));
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem *toast = driver.find(QStringLiteral("toastMessage"), rootToast);
            return toast && toast->property("text").toString() == QStringLiteral("Batch Issues create");
        }));
        QObject *sheet = details->findChild<QObject *>(QStringLiteral("image_picker_sheet"));
        ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); })) << "the picker has gone";
        shoot(driver, QStringLiteral("details-two-issues"));

        // Long press the second row and drag it onto the first.
        QQuickItem *second = driver.findAll(QStringLiteral("issue_list_item"), details)[1];
        QQuickItem *first = driver.findAll(QStringLiteral("issue_list_item"), details)[0];
        const QPoint from = driver.centre(second);
        const QPoint to = driver.centre(first);
        // The spy is attached before the press so that any save made during the drag would be
        // counted.
        QSignalSpy saved(viewModel, &ProjectDetailsViewModel::issueOrderSaved);
        QTest::mousePress(driver.window, Qt::LeftButton, {}, from);
        // Holding the press starts a drag after a delay; a non-empty dragged id, within 3 seconds,
        // shows that the drag began.
        ASSERT_TRUE(waitUntil([&] { return !viewModel->draggedIssueId().isEmpty(); }, 3s)) << "long press starts the drag";
        // Ten moves of 20 ms each walk from one centre to the other; for example, with from.y 300
        // and to.y 100, step 5 gives 300 + (-200)*5/10 = 200, halfway.
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(driver.window, from + (to - from) * step / 10);
            QTest::qWait(20);
        }
        // The view model's order changes during the drag, while the signal stays silent until the
        // release.
        ASSERT_TRUE(waitUntil([&] {
            return viewModel->issues()->issues()[0].titleText() == QStringLiteral("Issue 2");
        })) << "the list reorders while the row is dragged";
        EXPECT_TRUE(saved.isEmpty()) << "nothing is saved before the drop";
        QTest::mouseRelease(driver.window, Qt::LeftButton, {}, to);
        // Exactly one save follows the drop, and its first argument must be true.
        ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
        EXPECT_TRUE(saved[0][0].toBool());
        ASSERT_TRUE(waitUntil([&] {
            return shownIssues(driver, details) == QStringList({QStringLiteral("Issue 2"), QStringLiteral("Issue 1")});
        }));
        shoot(driver, QStringLiteral("details-reordered"));

        // Back to the list: it was refetched and counts the issues.
        QQuickItem *back = driver.find(QStringLiteral("navigation_back_button"), details);
        driver.tap(back);
        list = driver.waitForPage(QStringLiteral("projectsPage"));
        ASSERT_TRUE(waitUntil([&] {
            return driver.texts(QStringLiteral("project_list_item_issue_count"), list) == QStringList{QStringLiteral("2 Issue(s)")};
        }));
        shoot(driver, QStringLiteral("list-one-project"));
    }

    // Start the app anew on the same state and look at the project again.
    EXPECT_EQ(test::rerunOnSameHome(), 0) << "the restarted app did not show the saved order";
}

} // namespace
} // namespace plumbrook
