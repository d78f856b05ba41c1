// What a new user meets on the project and issue screens, driven through the shipped app: the
// list keeps its place, a drag reorder stores what it shows, the form refuses a blank title and
// leaves when it cannot load, the date row, desktop keys, contrast, the narrowest phones and a
// laptop's window.
#include "AppDriver.h"
#include "Popups.h"
#include "StoreConditions.h"

#include "foundation/files/FileUtility.h"
#include "foundation/images/ImageProcessing.h"
#include "foundation/repositories/IssueDetailsRepository.h"
#include "foundation/store/ProjectListDataSource.h"
#include "foundation/wiring/AppContainer.h"
#include "issues/IssueDetailsViewModel.h"
#include "photos/ImageStripModel.h"
#include "projects/details/ProjectDetailsViewModel.h"
#include "projects/list/ProjectListViewModel.h"

#include <LimneryView.h>

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QKeySequence>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace plumbrook {
namespace {

using test::await;
using test::waitUntil;
using namespace std::chrono_literals;

/** WCAG relative luminance of an opaque colour. */
double luminance(const QColor &color)
{
    // Each channel is linearised from sRGB as WCAG defines: values up to 0.03928 are divided by
    // 12.92, the rest raised to 2.4 after offsetting; the weights add up to 1, so white gives 1
    // and black 0.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

/** `top`, with its alpha and `opacity`, laid over the opaque `under`. */
QColor over(const QColor &top, double opacity, const QColor &under)
{
    // The effective alpha is the colour's own times the item's drawn opacity; for black at alpha
    // 153 (0.6) with opacity 1 over white, each channel becomes 0.6·0 + 0.4·1 = 0.4, and the
    // result is opaque.
    const double a = top.alphaF() * opacity;
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)), float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The ratio puts the lighter colour on top, so the argument order does not matter; it runs
    // from 1 for equal colours to 21 for black against white, (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/** The opacity an item is drawn with: its own times its ancestors'. */
double drawnOpacity(QQuickItem *item)
{
    // Opacity multiplies down the parent chain: an item at 0.5 under a parent at 0.5 is drawn at
    // 0.25.
    double opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// Each test starts on the projects page of the running app through AppDriver; list and
// listViewModel point at that page for the whole test. Helpers write projects and issues straight
// into the store the app uses and then refetch, so the screens show that data; most helpers that
// refetch expect a fixed number of projects and so assume the test has made only those.
class NewUserScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = driver.waitForPage(QStringLiteral("projectsPage"));
        ASSERT_NE(list, nullptr);
        listViewModel = list->findChild<ProjectListViewModel *>();
    }

    // The store comes from the app's shared container, the same one the screens read, so data
    // written here shows up after a refetch.
    std::shared_ptr<ProjectListDataSource> store() { return AppContainer::shared().projectListDataSource(); }

    // Every project gets the same description and a project date of noon on 5 March 2024; await
    // blocks until the store's result is ready and the new project's id is returned.
    QString addProject(const QString &title, std::optional<QString> client = std::nullopt)
    {
        CreateProjectInfo info;
        info.title = title;
        info.client = client;
        info.description = QStringLiteral("Second fix and snagging");
        info.projectDate = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
        return await(store()->createProject(info)).value();
    }

    // Issues are made without title, comment or assignee; only the first withPhotos of them get a
    // 480×360 solid photograph, its hue stepping 47 degrees per issue so neighbouring photographs
    // differ.
    QStringList addIssues(const QString &projectId, int count, int withPhotos = 0)
    {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            const QString id = await(store()->createIssue(projectId, std::nullopt, std::nullopt, std::nullopt)).value();
            if (i < withPhotos) {
                QImage photo(480, 360, QImage::Format_RGB32);
                photo.fill(QColor::fromHsv((i * 47) % 360, 160, 200));
                EXPECT_TRUE(await(store()->addImageToIssue(id, photo)));
            }
            ids.append(id);
        }
        return ids;
    }

    /** The project's issue titles in their stored order. */
    QStringList storedIssueTitles(const QString &projectId)
    {
        // The stored order field decides the order; the stable sort keeps the returned order for
        // equal values, so the result is the same on every read.
        QList<IssueListItemDataModel> issues = await(store()->getProjectDetails(projectId)).value().issues;
        std::stable_sort(issues.begin(), issues.end(),
                         [](const IssueListItemDataModel &a, const IssueListItemDataModel &b) { return a.order < b.order; });
        QStringList titles;
        for (const IssueListItemDataModel &issue : std::as_const(issues))
            titles.append(issue.title.value_or(QString()));
        return titles;
    }

    // Both conditions are waited on together, so the wait ends only once the fetch is over and the
    // list holds the expected number of rows.
    void refetch(int expectedRows)
    {
        listViewModel->refresh();
        ASSERT_TRUE(waitUntil([&] { return !listViewModel->processing() && listViewModel->rows()->count() == expectedRows; }));
    }

    QQuickItem *projectRow(const QString &title)
    {
        // Only row items the list has made are searched, so a row not yet created or laid out
        // gives null and callers wait for it.
        for (QQuickItem *item : driver.findAll(QStringLiteral("project_list_item_title"), list)) {
            if (item->property("text").toString() == title)
                return item;
        }
        return nullptr;
    }

    // The header is the page's "header" property; the buttons of each screen's top bar are looked
    // up under it.
    QQuickItem *header(QQuickItem *page) { return page->property("header").value<QQuickItem *>(); }

    /** Opens the first issue row of the project screen; the issue's page, or null. */
    QQuickItem *openFirstIssue(QQuickItem *details)
    {
        // Tapping the first issue row pushes the issue screen, which is then waited for by name.
        driver.tap(driver.waitForItem(QStringLiteral("issue_list_item"), details));
        return driver.waitForPage(QStringLiteral("issueDetailsView"));
    }

    /** Gives the project one issue, opens it and asks to delete it: the alert is open. */
    void openIssueDeleteAlert(const QString &title, const QString &projectId, QQuickItem *&details, QQuickItem *&issue)
    {
        // The alert is reached as a person reaches it; refetch(1) expects the project named by
        // projectId to be the only one in the store.
        addIssues(projectId, 1);
        refetch(1);
        details = openProject(title);
        ASSERT_NE(details, nullptr);
        issue = openFirstIssue(details);
        ASSERT_NE(issue, nullptr);
        // The delete button stands in the issue screen's header, not in its body.
        driver.tap(driver.find(QStringLiteral("issue_delete_button"), header(issue)));
        // popupReady waits until the alert is open and laid out, so a test can press its buttons
        // or keys at once.
        ASSERT_TRUE(popupReady(QStringLiteral("issue_delete_alert")));
    }

    QQuickItem *openProject(const QString &title)
    {
        QQuickItem *row = nullptr;
        // The wait's result is not asserted here; the EXPECT below reports a missing row by its
        // title and null is returned.
        waitUntil([&] { return (row = projectRow(title)) != nullptr; });
        EXPECT_NE(row, nullptr) << title.toStdString();
        if (!row)
            return nullptr;
        driver.tap(row);
        QQuickItem *details = driver.waitForPage(QStringLiteral("projectDetailsPage"));
        if (details) {
            // The page is returned only after its view model has loaded the project, so callers
            // read its rows and title from loaded data.
            EXPECT_TRUE(waitUntil([&] { return details->findChild<ProjectDetailsViewModel *>()->hasProject(); }));
        }
        return details;
    }

    /** A project opened on its screen, with its view model and its list scrolled to the end. */
    struct OpenedProject
    {
        QString id;
        QQuickItem *page = nullptr;
        ProjectDetailsViewModel *viewModel = nullptr;
        QQuickItem *issueList = nullptr;
    };

    /** Opens a new project of `issues` issues, the first `withPhotos` of them with a photograph. */
    OpenedProject openNewProject(const QString &title, int issues, int withPhotos)
    {
        OpenedProject opened;
        opened.id = addProject(title);
        addIssues(opened.id, issues, withPhotos);
        // refetch(1) expects the new project to be the only one in the store.
        refetch(1);
        opened.page = openProject(title);
        if (opened.page) {
            opened.viewModel = opened.page->findChild<ProjectDetailsViewModel *>();
            opened.issueList = driver.find(QStringLiteral("issue_list"), opened.page);
        }
        EXPECT_NE(opened.issueList, nullptr);
        return opened;
    }

    /** Scrolls the project's list to its end; where it then stands. */
    double scrollToEnd(QQuickItem *issueList)
    {
        // positionViewAtEnd is a method of the QML list, reached through the meta-object system by
        // name; the jump alone is not where the list ends up, because rows and pictures still load
        // and change the list's height, so the place is read only once it rests.
        QMetaObject::invokeMethod(issueList, "positionViewAtEnd");
        return restingY(issueList);
    }

    /**
     * Where the list stands once it is at rest: its pictures loaded, not moving, and its place
     * and extent the same in two frames drawn one after the other. A loaded machine only makes
     * this take longer; a list that keeps moving is caught where it stops.
     */
    double restingY(QQuickItem *issueList)
    {
        // contentY, originY and contentHeight are compared together, so a list whose extent still
        // grows is not taken for one at rest.
        const auto place = [issueList] {
            return std::array{issueList->property("contentY").toDouble(), issueList->property("originY").toDouble(),
                              issueList->property("contentHeight").toDouble()};
        };
        const auto picturesLoading = [issueList] {
            const auto items = test::itemsUnder(issueList);
            return std::any_of(items.begin(), items.end(), [](QQuickItem *item) {
                return item->inherits("QQuickImageBase") && item->property("status").toInt() == 2; // Image.Loading
            });
        };
        auto last = place();
        // Each poll first lets the window draw a frame, so two polls compare two frames;
        // std::exchange stores the new place and hands back the previous one, and equality means
        // nothing moved between them. The wait is allowed up to 30 seconds.
        const bool resting = waitUntil([&] {
            if (!test::settle(driver.window))
                return false;
            const auto now = place();
            return !picturesLoading() && !issueList->property("moving").toBool() && std::exchange(last, now) == now;
        }, 30s);
        EXPECT_TRUE(resting) << "the list did not come to rest";
        // The place is returned even when the list never came to rest; that failure is already
        // recorded by the EXPECT.
        return issueList->property("contentY").toDouble();
    }

    void back(QQuickItem *page)
    {
        // The back button is looked up in the page's header and tapped as a person would.
        driver.tap(driver.find(QStringLiteral("navigation_back_button"), header(page)));
    }

    bool popupOpen(const QString &name)
    {
        // A popup counts as open when a visible popup item's parent object carries the name;
        // unlike popupReady, this does not wait for it to be laid out, so it also answers whether
        // one has closed.
        const auto items = test::itemsUnder(driver.window->contentItem());
        return std::any_of(items.begin(), items.end(), [&](QQuickItem *item) {
            return item->inherits("QQuickPopupItem") && item->parent() && item->parent()->objectName() == name
                   && item->isVisible();
        });
    }

    /** Picks `name` with the annotation editor's Tool button and its picker, as a person does. */
    void pickTool(QQuickItem *editor, const QString &name)
    {
        // The Tool button is waited for because the editor page may still be building when it is
        // pushed.
        QQuickItem *tool = driver.waitForItem(QStringLiteral("editor_tool"), editor);
        ASSERT_NE(tool, nullptr);
        driver.tap(tool);
        // Its rows are tapped where they stand once it has opened and been laid out.
        ASSERT_TRUE(popupReady(QStringLiteral("tool_picker")));
        // Each row of the picker is named "tool_picker:" followed by the tool's name.
        driver.tap(driver.waitForItem(QStringLiteral("tool_picker:") + name));
        // Both the button's text and the picker's closing are waited for, so the next tap or drag
        // does not land on a popup still on its way out.
        ASSERT_TRUE(waitUntil([&] {
            return tool->property("text").toString() == name && !popupOpen(QStringLiteral("tool_picker"));
        }));
    }

    // Holds what startTyping reached, for the test to go on from: the issue's id, the issue
    // screen, the editor, its canvas and the text field being typed in.
    struct TypingInTheEditor
    {
        QString issueId;
        QQuickItem *issue = nullptr;
        QQuickItem *editor = nullptr;
        limnery::quick::LimneryView *canvas = nullptr;
        QQuickItem *field = nullptr;
    };
    /** A rectangle dragged across the middle of the canvas with the tool in use. */
    void dragAcross(limnery::quick::LimneryView *canvas)
    {
        // The canvas origin is mapped to window coordinates; the drag runs from 20% across and 60%
        // down to 60% across and 90% down, in five equal moves between press and release.
        const QPointF origin = canvas->mapToScene(QPointF(0, 0));
        const QPoint from = (origin + QPointF(canvas->width() * 0.2, canvas->height() * 0.6)).toPoint();
        const QPoint to = (origin + QPointF(canvas->width() * 0.6, canvas->height() * 0.9)).toPoint();
        QTest::mousePress(driver.window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(driver.window, from + (to - from) * step / 5);
        QTest::mouseRelease(driver.window, Qt::LeftButton, {}, to);
    }

    /**
     * A project with an issue with a photograph: its editor opened, with `rectangleFirst` a
     * rectangle drawn, the Text tool picked, a tap on the photograph and `text` typed.
     */
    void startTyping(const QString &text, TypingInTheEditor &typing, bool rectangleFirst = false)
    {
        // The project is named "Depot", and refetch(1) expects it to be the only one; its one
        // issue gets a photograph so the editor has something to draw on.
        const QString id = addProject(QStringLiteral("Depot"));
        typing.issueId = addIssues(id, 1, 1).constFirst();
        refetch(1);
        QQuickItem *details = openProject(QStringLiteral("Depot"));
        ASSERT_NE(details, nullptr);
        typing.issue = openFirstIssue(details);
        ASSERT_NE(typing.issue, nullptr);
        driver.tap(driver.waitForItem(QStringLiteral("issue_photo_draw"), typing.issue));
        typing.editor = driver.waitForPage(QStringLiteral("image_editor"));
        ASSERT_NE(typing.editor, nullptr);
        QQuickItem *tool = driver.waitForItem(QStringLiteral("editor_tool"), typing.editor);
        // The editor opens on the Rectangle tool; waiting for that makes sure it is ready before
        // any drag or tool pick.
        ASSERT_TRUE(waitUntil([&] { return tool->property("text").toString() == QLatin1String("Rectangle"); }));
        typing.canvas = qobject_cast<limnery::quick::LimneryView *>(driver.find(QStringLiteral("editor_canvas"), typing.editor));
        ASSERT_NE(typing.canvas, nullptr);
        if (rectangleFirst) {
            dragAcross(typing.canvas);
            // The drawing's JSON holding "Rectangle" is taken as proof the drag made a shape.
            ASSERT_TRUE(waitUntil([&] { return typing.canvas->drawingJson().contains("\"Rectangle\""); }));
        }
        ASSERT_NO_FATAL_FAILURE(pickTool(typing.editor, QStringLiteral("Text")));
        // With the Text tool picked, a tap on the canvas opens a text field there.
        driver.tap(typing.canvas);
        typing.field = driver.waitForItem(QStringLiteral("limneryTextField"), typing.editor);
        ASSERT_NE(typing.field, nullptr);
        // Keys are sent only once the field has focus, or they would go elsewhere.
        ASSERT_TRUE(waitUntil([&] { return typing.field->hasActiveFocus(); }));
        // Each character goes as one key click through toLatin1, so only Latin-1 text types as
        // given.
        for (const QChar key : text)
            QTest::keyClick(driver.window, key.toLatin1());
        // The field must hold exactly what was typed before the test takes over.
        ASSERT_EQ(typing.field->property("text").toString(), text);
    }

    /** Whether the popup named `name` came up and stands laid out, ready to be clicked in (see Popups.h). */
    bool popupReady(const QString &name) { return test::waitForOpenPopup(driver.window, name) != nullptr; }

    // The window's picture is saved under the name given, for a person to look at after the run.
    void shoot(const QString &name) { test::saveScreenshot(driver.window, name); }

    /** What the screen shows has caught up with what was done. */
    void settle() { ASSERT_TRUE(test::settle(driver.window)); }

    // The driver is a fixture member, so each test has its own, made before SetUp runs.
    test::AppDriver driver;
    QQuickItem *list = nullptr;
    ProjectListViewModel *listViewModel = nullptr;
};

TEST_F(NewUserScreens, ReturningFromAProjectKeepsTheListWhereItWas)
{
    // Thirty projects "Site 01" to "Site 30", their numbers padded to two digits, each with its
    // own client line.
    for (int i = 1; i <= 30; ++i)
        addProject(QStringLiteral("Site %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Client %1").arg(i));
    refetch(30);
    auto *view = qobject_cast<QQuickItem *>(driver.find(QStringLiteral("project_list_view"), list));
    ASSERT_NE(view, nullptr);
    // Row 14 is placed at the top of the view; 1 is ListView.Beginning.
    QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, 14), Q_ARG(int, 1 /* Beginning */));
    settle();
    const double scrolled = view->property("contentY").toDouble();
    // More than 300 pixels down makes sure the list really scrolled before the place is checked
    // after returning.
    ASSERT_GT(scrolled, 300);
    // The project at index 14, the one shown first, is read from the rows model so the tap opens a
    // row in view.
    const QString shownFirst = listViewModel->rows()
                                   ->index(14)
                                   .data(ProjectListRowsModel::ProjectRole)
                                   .value<ProjectListItemModel>()
                                   .titleText();

    QQuickItem *details = openProject(shownFirst);
    ASSERT_NE(details, nullptr);
    back(details);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectsPage")), list);
    ASSERT_TRUE(waitUntil([&] { return !listViewModel->processing(); }));
    settle();
    // Coming back makes the list fetch again, and the place must stay within a pixel.
    EXPECT_NEAR(view->property("contentY").toDouble(), scrolled, 1.0) << "the refetch kept the place";
    shoot(QStringLiteral("list-after-returning-from-a-project"));

    // A search and its clearing leave the rows in place too.
    listViewModel->setSearchQuery(QStringLiteral("Site"));
    settle();
    EXPECT_NEAR(view->property("contentY").toDouble(), scrolled, 1.0);
}

TEST_F(NewUserScreens, DeleteRemovesOnlyTheProjectsShownAsSelected)
{
    // Both projects are selected, then a search hides Depot; the delete must take only Mill, the
    // one selected row still shown, and keep the hidden Depot.
    const QString depot = addProject(QStringLiteral("Depot"));
    addProject(QStringLiteral("Mill"));
    refetch(2);
    // The header's edit button turns on selection, after which a tap on a row selects it instead
    // of opening it.
    driver.tap(driver.find(QStringLiteral("edit_button"), header(list)));
    ASSERT_TRUE(waitUntil([&] { return projectRow(QStringLiteral("Mill")) != nullptr; }));
    driver.tap(projectRow(QStringLiteral("Depot")));
    driver.tap(projectRow(QStringLiteral("Mill")));
    ASSERT_TRUE(waitUntil([&] { return listViewModel->selectionCount() == 2; }));

    driver.type(driver.find(QStringLiteral("project_search_field"), list), QStringLiteral("mil"));
    ASSERT_TRUE(waitUntil([&] { return listViewModel->rows()->count() == 1; }));
    driver.tap(driver.find(QStringLiteral("delete_selected_button"), header(list)));
    ASSERT_TRUE(popupReady(QStringLiteral("delete_projects_alert")));
    driver.tap(driver.waitForItem(QStringLiteral("delete_alert_confirm")));
    // The delete reaches the store later, so the store is polled until one project is left.
    ASSERT_TRUE(waitUntil([&] { return await(store()->fetchProjects()).value().size() == 1; }));
    EXPECT_EQ(await(store()->fetchProjects()).value().constFirst().projectId, depot);
}

/** The 22-issue drag: press and hold `row`, travel to `to`, hold there for `hold`, then end as told. */
class IssueDrag : public NewUserScreens
{
protected:
    // Opens "Tower" with 22 issues, the first two with photographs, enough for the list to scroll;
    // refetch(1) expects it to be the only project.
    void openBigProject()
    {
        projectId = addProject(QStringLiteral("Tower"));
        addIssues(projectId, 22, 2);
        refetch(1);
        details = openProject(QStringLiteral("Tower"));
        ASSERT_NE(details, nullptr);
        viewModel = details->findChild<ProjectDetailsViewModel *>();
        issueList = driver.find(QStringLiteral("issue_list"), details);
        ASSERT_NE(issueList, nullptr);
        ASSERT_TRUE(waitUntil([&] { return viewModel->issues()->count() == 22; }));
    }

    // The titles come from the view model's issues, which follow the drag live, so a test can read
    // the order shown while the row is still held.
    QStringList shownTitles()
    {
        QStringList titles;
        for (const IssueListItemModel &issue : viewModel->issues()->issues())
            titles.append(issue.titleText());
        return titles;
    }

    // Rows are named issue_row_ and their index; the wait covers a row the list has not made yet,
    // and null is returned after the wait runs out.
    QQuickItem *rowAt(int index)
    {
        QQuickItem *row = nullptr;
        waitUntil([&] {
            row = driver.find(QStringLiteral("issue_row_%1").arg(index), details);
            return row != nullptr;
        });
        return row;
    }

    /** The list's viewport in window coordinates. */
    QRectF viewport() { return QRectF(issueList->mapToScene(QPointF()), issueList->size()); }

    // The button is pressed and not released; the long press has lifted the row once the view
    // model names a dragged issue. at is written back so later moves start from the press point.
    void pressAndHold(QQuickItem *row, QPoint &at)
    {
        at = driver.centre(row);
        QTest::mousePress(driver.window, Qt::LeftButton, {}, at);
        ASSERT_TRUE(waitUntil([&] { return !viewModel->draggedIssueId().isEmpty(); })) << "the long press lifted the row";
    }

    double contentY() { return issueList->property("contentY").toDouble(); }

    /** Waits while the held drag scrolls the list up to `targetY`. The auto-scroll moves a step a
     *  timer tick, and a loaded machine ticks slowly: only a scroll that stops short fails. */
    bool scrollsUpTo(const std::function<double()> &targetY)
    {
        // Each round waits for any progress below the last position reached, or for the target;
        // only a whole wait with no progress gives up. The target is a function so it is read
        // again on each round, as originY may change while the list scrolls.
        while (contentY() > targetY()) {
            const double reached = contentY();
            if (!waitUntil([&] { return contentY() < reached || contentY() <= targetY(); }))
                return false;
        }
        return true;
    }

    // at is moved in place so the caller releases where the pointer last was; from (100, 500) to
    // (100, 100) in 8 steps it moves 50 pixels a step, with 20 ms between steps for the drag to
    // follow.
    void moveTo(QPoint &at, QPoint to, int steps = 8)
    {
        const QPoint from = at;
        for (int i = 1; i <= steps; ++i) {
            at = from + (to - from) * i / steps;
            QTest::mouseMove(driver.window, at);
            QTest::qWait(20);
        }
    }

    QString projectId;
    QQuickItem *details = nullptr;
    QQuickItem *issueList = nullptr;
    ProjectDetailsViewModel *viewModel = nullptr;
};

TEST_F(IssueDrag, ADragThatAutoScrollsStoresTheOrderItShows)
{
    ASSERT_NO_FATAL_FAILURE(openBigProject());
    // The photographs' strip takes its height as its pictures load: the last row is pressed only
    // once it stands whole in the list's view.
    ASSERT_TRUE(waitUntil([&] {
        QMetaObject::invokeMethod(issueList, "positionViewAtEnd");
        QQuickItem *last = driver.find(QStringLiteral("issue_row_21"), details);
        return driver.find(QStringLiteral("photo_strip"), details) && last
               && viewport().contains(QRectF(last->mapToScene(QPointF()), last->size()));
    })) << "the last row in view";
    shoot(QStringLiteral("reorder-22-before"));
    const QStringList before = shownTitles();
    // The last title must be "Issue 22" before the drag, so the later check that it moved to the
    // top means something.
    ASSERT_EQ(before.last(), QStringLiteral("Issue 22"));

    QPoint at;
    ASSERT_NO_FATAL_FAILURE(pressAndHold(rowAt(21), at));
    // Row 21 is the last of the 22, and the issue lifted must be the one at that index.
    ASSERT_EQ(viewModel->draggedIssueId(), viewModel->issues()->issueIdAt(21)) << "the last row is lifted";
    // Up to the top edge of the list, and held there: the list scrolls under the lifted row.
    const double startY = contentY();
    // The pointer stops 20 pixels inside the top of the list, close enough to the edge for the
    // list to scroll under it.
    moveTo(at, QPoint(at.x(), int(viewport().top() + 20)));
    // 400 pixels above the start shows the list scrolls while held.
    ASSERT_TRUE(scrollsUpTo([&] { return startY - 400; })) << "holding near the top edge scrolls";
    shoot(QStringLiteral("reorder-22-during"));
    // Held there, it scrolls all the way up, the lifted issue passing every row on the way.
    ASSERT_TRUE(scrollsUpTo([&] { return issueList->property("originY").toDouble() + 1; })) << "the list reaches its top";
    QTest::mouseRelease(driver.window, Qt::LeftButton, {}, at);

    const QStringList onScreen = shownTitles();
    // Having passed every row, Issue 22 must now be first on screen.
    EXPECT_EQ(onScreen.indexOf(QStringLiteral("Issue 22")), 0) << onScreen.join(u',').toStdString();
    // The stored order is written after the drop, so it is polled until it matches what was shown.
    ASSERT_TRUE(waitUntil([&] { return storedIssueTitles(projectId) == onScreen; }))
        << storedIssueTitles(projectId).join(u',').toStdString() << " stored, " << onScreen.join(u',').toStdString()
        << " shown";

    // Reopened, the project shows the order the drag left.
    back(details);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectsPage")), list);
    // Reopened from the list, the screen reads the order from the store, not from the earlier view
    // model.
    details = openProject(QStringLiteral("Tower"));
    ASSERT_NE(details, nullptr);
    viewModel = details->findChild<ProjectDetailsViewModel *>();
    ASSERT_TRUE(waitUntil([&] { return viewModel->issues()->count() == 22; }));
    EXPECT_EQ(shownTitles(), onScreen);
    shoot(QStringLiteral("reorder-22-after-reopening"));
}

TEST_F(IssueDrag, ADropOutsideTheRowsStoresWhatIsShownAndACancelPutsItBack)
{
    ASSERT_NO_FATAL_FAILURE(openBigProject());
    const QStringList stored = storedIssueTitles(projectId);

    // Cancelled two ways: Escape, and the gesture taken away. Nothing moves, nothing is stored.
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "taken away");
        QPoint at;
        ASSERT_NO_FATAL_FAILURE(pressAndHold(rowAt(1), at));
        // The pointer stops just below the centre of row 3, which moves the held row over other
        // rows.
        moveTo(at, driver.centre(rowAt(3)) + QPoint(0, 4));
        ASSERT_NE(shownTitles(), stored) << "the row moved live";
        if (byEscape) {
            QTest::keyClick(driver.window, Qt::Key_Escape);
        } else {
            // Taking the grab from the item that holds it stands for the gesture being taken away
            // by the system; the release after it must not drop the row.
            QQuickItem *grabber = driver.window->mouseGrabberItem();
            ASSERT_NE(grabber, nullptr);
            grabber->ungrabMouse();
        }
        QTest::mouseRelease(driver.window, Qt::LeftButton, {}, at);
        EXPECT_EQ(shownTitles(), stored);
        // Escape must end only the drag and not leave the project screen.
        EXPECT_EQ(driver.currentPage(), details) << "Escape undid the drag and stayed";
        // Whatever the release set off has reached the store, which runs its work in order.
        settle();
        // An empty job is awaited, so everything queued before it has reached the store before the
        // stored order is read.
        await(AppContainer::shared().coreDataContext()->perform([](StoreConnection &) {}));
        EXPECT_EQ(storedIssueTitles(projectId), stored);
    }

    // Dropped over the header, outside every row: the order on screen is the one stored.
    QPoint at;
    ASSERT_NO_FATAL_FAILURE(pressAndHold(rowAt(2), at));
    // Row 2 is moved above row 0's centre, then to 10 pixels into the header card, outside every
    // row; released there, the order already shown is kept and stored, which puts Issue 3 first.
    moveTo(at, driver.centre(rowAt(0)) + QPoint(0, -4));
    const QPoint outside(at.x(), int(driver.find(QStringLiteral("project_header_card"), details)->mapToScene(QPointF(0, 10)).y()));
    moveTo(at, outside, 4);
    QTest::mouseRelease(driver.window, Qt::LeftButton, {}, at);
    const QStringList onScreen = shownTitles();
    EXPECT_EQ(onScreen.first(), QStringLiteral("Issue 3"));
    ASSERT_TRUE(waitUntil([&] { return storedIssueTitles(projectId) == onScreen; }));
}

// The issue screen saves its last change as it is left, while the project screen below reloads:
// over a store that is slow on purpose, the reload must still read that change.
TEST_F(NewUserScreens, AnIssueEditedJustBeforeLeavingShowsOnTheProjectAndInItsReport)
{
    // Three issues, the first with a photograph; refetch inside openNewProject expects this to be
    // the only project.
    const OpenedProject project = openNewProject(QStringLiteral("Wharf"), 3, 1);
    ASSERT_NE(project.issueList, nullptr);
    QQuickItem *details = project.page;
    ProjectDetailsViewModel *viewModel = project.viewModel;

    // Row 1 is left by the back arrow and row 2 by Escape, so both ways of leaving are checked.
    for (const int row : {1, 2}) {
        const bool byEscape = row == 2;
        SCOPED_TRACE(byEscape ? "left with Escape" : "left with the back arrow");
        // Scrolling to the end brings rows 1 and 2 into view below the photograph strip.
        scrollToEnd(project.issueList);
        QQuickItem *rowItem = driver.waitForItem(QStringLiteral("issue_row_%1").arg(row), details);
        // The row's centre must lie inside the window, or the tap would miss it.
        ASSERT_LT(driver.centre(rowItem).y(), driver.window->height()) << "the row is in view";
        driver.tap(rowItem);
        QQuickItem *issue = driver.waitForPage(QStringLiteral("issueDetailsView"));
        ASSERT_NE(issue, nullptr);
        auto *issueViewModel = issue->findChild<IssueDetailsViewModel *>();
        // Rows count from zero and titles from one, so row 1 shows "Issue 2".
        const QString before = QStringLiteral("Issue %1").arg(row + 1);
        ASSERT_TRUE(waitUntil([&] { return issueViewModel->title() == before; }));

        {
            // The gate lives only for this block: the edit and the leaving happen while the store
            // is slowed, and the checks below run once it is gone.
            test::StoreGate slowStore(*AppContainer::shared().coreDataContext());
            // The test expects the typed text to end up after the title, as "Issue N leaks".
            driver.type(driver.find(QStringLiteral("issue_title_field"), issue), QStringLiteral(" leaks"));
            if (byEscape)
                QTest::keyClick(driver.window, Qt::Key_Escape);
            else
                back(issue);
            // Back on the project screen, the issue screen's own save on leaving has been asked for.
            ASSERT_EQ(driver.waitForPage(QStringLiteral("projectDetailsPage")), details);
        }
        const QString edited = before + QStringLiteral(" leaks");
        // The project screen's reload must be over before its rows are read.
        ASSERT_TRUE(waitUntil([&] { return !viewModel->processing(); }));
        QQuickItem *shownRow = nullptr;
        // The row is found again on every call, because a reload may replace the list's row items.
        const auto shownTitle = [&] {
            shownRow = driver.find(QStringLiteral("issue_row_%1").arg(row), details);
            QQuickItem *title = shownRow ? driver.find(QStringLiteral("issue_row_title"), shownRow) : nullptr;
            return title ? title->property("text").toString() : QString();
        };
        // The wait's result is not asserted; the checks below report a title that never changed.
        waitUntil([&] { return shownTitle() == edited; });
        ASSERT_NE(shownRow, nullptr);
        EXPECT_EQ(shownTitle(), edited);
        // A report built now must read the edited title; value() returns an empty issue when the
        // row is out of range, so a missing issue fails here too.
        EXPECT_EQ(viewModel->buildReportData().issues.value(row).title, edited) << "a report made now";
        // The store itself must hold the edit too, not only the screen.
        EXPECT_EQ(await(store()->getIssueDetails(viewModel->issues()->issueIdAt(row))).value().title, edited);
        shoot(QStringLiteral("details-after-leaving-an-edited-issue-%1").arg(row));
    }
}

// A screen pushed over the project hides it, which must not fold its header or move its list.
TEST_F(NewUserScreens, ReturningToAProjectKeepsItsListWhereItWas)
{
    // Six issues, three with photographs, make the list long enough to scroll.
    const OpenedProject project = openNewProject(QStringLiteral("Wharf"), 6, 3);
    ASSERT_NE(project.issueList, nullptr);
    QQuickItem *details = project.page;
    QQuickItem *issueList = project.issueList;

    for (const char *pushed : {"an issue", "the project form"}) {
        SCOPED_TRACE(pushed);
        const double scrolled = scrollToEnd(issueList);
        // The list must stand more than 50 pixels below its top, or a reset to the top would go
        // unseen.
        ASSERT_GT(scrolled, issueList->property("originY").toDouble() + 50) << "the list is scrolled down";
        if (std::string_view(pushed) == "an issue") {
            driver.tap(driver.waitForItem(QStringLiteral("issue_row_4"), details));
            back(driver.waitForPage(QStringLiteral("issueDetailsView")));
        } else {
            driver.tap(driver.waitForItem(QStringLiteral("edit_project_button"), header(details)));
            back(driver.waitForPage(QStringLiteral("createOrEditProjectPage")));
        }
        ASSERT_EQ(driver.waitForPage(QStringLiteral("projectDetailsPage")), details);
        ASSERT_TRUE(waitUntil([&] { return !project.viewModel->processing(); }));
        // The place is read only at rest, as the list may still draw pictures after coming back.
        EXPECT_NEAR(restingY(issueList), scrolled, 1.0) << "the list kept its place";
    }
    shoot(QStringLiteral("details-after-returning-scrolled-down"));
}

TEST_F(NewUserScreens, ThePhotoStripShowsTheIssuesInTheOrderDropped)
{
    // Three issues, each with a photograph, so the strip holds three pages.
    const OpenedProject project = openNewProject(QStringLiteral("Quay"), 3, 3);
    ASSERT_NE(project.issueList, nullptr);
    QQuickItem *details = project.page;
    QQuickItem *strip = driver.waitForItem(QStringLiteral("photo_strip"), details);
    // The strip's model gives one page per photographed issue; its captions are read by role in
    // page order.
    auto *pages = strip->findChild<ImageStripModel *>();
    ASSERT_NE(pages, nullptr);
    const auto captions = [&] {
        QStringList list;
        for (int page = 0; page < pages->count(); ++page)
            list.append(pages->index(page).data(ImageStripModel::CaptionRole).toString());
        return list;
    };
    ASSERT_EQ(captions(), QStringList({QStringLiteral("Issue 1"), QStringLiteral("Issue 2"), QStringLiteral("Issue 3")}));

    // The third row held and dropped on the first, both in view.
    scrollToEnd(project.issueList);
    QQuickItem *third = driver.waitForItem(QStringLiteral("issue_row_2"), details);
    ASSERT_LT(driver.centre(third).y(), driver.window->height());
    // Row 0 must stand at least 48 pixels down the window, clear of the top, so the held row can
    // be brought onto it.
    ASSERT_GT(driver.centre(driver.find(QStringLiteral("issue_row_0"), details)).y(), 48);
    const QPoint from = driver.centre(third);
    QTest::mousePress(driver.window, Qt::LeftButton, {}, from);
    ASSERT_TRUE(waitUntil([&] { return !project.viewModel->draggedIssueId().isEmpty(); })) << "the long press lifted the row";
    // The drop point is 4 pixels above row 0's centre, which the test expects to put the third
    // issue first.
    const QPoint to = driver.centre(driver.find(QStringLiteral("issue_row_0"), details)) + QPoint(0, -4);
    for (int step = 1; step <= 8; ++step) {
        QTest::mouseMove(driver.window, from + (to - from) * step / 8);
        QTest::qWait(20);
    }
    QTest::mouseRelease(driver.window, Qt::LeftButton, {}, to);
    // The third issue now on top, the others after it in their old order.
    const QStringList dropped = {QStringLiteral("Issue 3"), QStringLiteral("Issue 1"), QStringLiteral("Issue 2")};
    EXPECT_EQ(captions(), dropped);
    ASSERT_TRUE(waitUntil([&] { return storedIssueTitles(project.id) == dropped; }));
    // A caption is taken as shown when its horizontal middle lies inside the strip; where several
    // do, the last one found wins.
    const auto shownCaption = [&] {
        QString shown;
        for (QQuickItem *caption : driver.findAll(QStringLiteral("photo_strip_caption"), strip)) {
            const double x = caption->mapToItem(strip, QPointF(caption->width() / 2, 0)).x();
            if (x >= 0 && x < strip->width())
                shown = caption->property("text").toString();
        }
        return shown;
    };
    // The wait's result is not asserted; the EXPECT below reports the caption that was shown.
    waitUntil([&] { return shownCaption() == QStringLiteral("Issue 3"); });
    EXPECT_EQ(shownCaption(), QStringLiteral("Issue 3")) << "the page in view shows the issue now on top";
    shoot(QStringLiteral("strip-after-a-reorder"));
}

TEST_F(NewUserScreens, AProjectOpensAtItsTop)
{
    const QString id = addProject(QStringLiteral("Depot"));
    addIssues(id, 12, 3);
    refetch(1);
    QQuickItem *details = openProject(QStringLiteral("Depot"));
    ASSERT_NE(details, nullptr);
    QQuickItem *issueList = driver.find(QStringLiteral("issue_list"), details);
    ASSERT_TRUE(waitUntil([&] { return driver.find(QStringLiteral("photo_strip"), details) != nullptr; }));
    settle();
    // Opened, the list must stand at its top within half a pixel, once the strip is there.
    EXPECT_NEAR(issueList->property("contentY").toDouble(), issueList->property("originY").toDouble(), 0.5);
    QQuickItem *title = driver.find(QStringLiteral("project_details_title"), details);
    ASSERT_NE(title, nullptr);
    // The title's top must lie at or below the list's top, so it is in view.
    EXPECT_GE(title->mapToItem(issueList, QPointF()).y(), 0) << "the title is in view";
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Depot"));
    shoot(QStringLiteral("details-opens-at-top"));
}

TEST_F(NewUserScreens, TheFormRefusesABlankTitleAndLeavesWhenItCannotLoad)
{
    driver.tap(driver.waitForItem(QStringLiteral("empty_create_project_button"), list));
    QQuickItem *form = driver.waitForPage(QStringLiteral("createOrEditProjectPage"));
    ASSERT_NE(form, nullptr);
    QQuickItem *save = driver.find(QStringLiteral("project_save_btn"), header(form));
    // A title of spaces only must leave Save disabled.
    driver.type(driver.find(QStringLiteral("project_title"), form), QStringLiteral("   "));
    settle();
    EXPECT_FALSE(save->isEnabled()) << "spaces are no title";
    driver.type(driver.find(QStringLiteral("project_title"), form), QStringLiteral("Depot"));
    // A real title enables Save; the enabling may come a frame later, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));

    // Enter moves on to the next field.
    QQuickItem *titleInput = driver.find(QStringLiteral("voice_input"), driver.find(QStringLiteral("project_title"), form));
    ASSERT_TRUE(titleInput->hasActiveFocus());
    QTest::keyClick(driver.window, Qt::Key_Return);
    QQuickItem *description = driver.find(QStringLiteral("voice_input"), driver.find(QStringLiteral("project_description"), form));
    EXPECT_TRUE(waitUntil([&] { return description->hasActiveFocus(); }));
    // Escape on the form leaves it and returns to the projects list.
    QTest::keyClick(driver.window, Qt::Key_Escape);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectsPage")), list) << "Escape goes back";

    // A project gone before its form could load it: the form says so and leaves.
    const QString id = addProject(QStringLiteral("Mill"));
    refetch(1);
    ASSERT_TRUE(await(store()->deleteProjects({id})));
    QQuickItem *row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = projectRow(QStringLiteral("Mill"))) != nullptr; }));
    const QPoint at = driver.centre(row);
    // The press is held until the context menu opens, as a long press on a phone does, and
    // released only then.
    QTest::mousePress(driver.window, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitUntil([&] { return popupOpen(QStringLiteral("project_context_menu")); }));
    QTest::mouseRelease(driver.window, Qt::LeftButton, {}, at);
    ASSERT_TRUE(popupReady(QStringLiteral("project_context_menu")));
    driver.tap(driver.waitForItem(QStringLiteral("context_edit")));
    // The toast's text is read through a QML expression that gives an empty string when there is
    // no toast, and the current page must be the list again.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *toast = driver.find(QStringLiteral("rootToast"));
        return toast && driver.currentPage() == list
               && driver.evaluate(toast, QStringLiteral("toast ? toast.message : ''")).toString() == QStringLiteral("Unable to load project");
    }));
}

TEST_F(NewUserScreens, TheDateRowOpensAnywhereClosesOnAPickAndChangesMonthAndYear)
{
    driver.tap(driver.waitForItem(QStringLiteral("empty_create_project_button"), list));
    QQuickItem *form = driver.waitForPage(QStringLiteral("createOrEditProjectPage"));
    ASSERT_NE(form, nullptr);
    QQuickItem *picker = driver.find(QStringLiteral("project_date"), form);
    // The row's title, not the date text, opens the calendar.
    QTest::mouseClick(driver.window, Qt::LeftButton, {}, picker->mapToScene(QPointF(30, picker->height() / 2)).toPoint());
    ASSERT_TRUE(popupReady(QStringLiteral("date_picker_popover")));

    // Tapping the month heading turns the calendar into month and year wheels.
    driver.tap(driver.waitForItem(QStringLiteral("date_picker_month")));
    QQuickItem *years = driver.waitForItem(QStringLiteral("date_picker_year_wheel"));
    QQuickItem *months = driver.waitForItem(QStringLiteral("date_picker_month_wheel"));
    ASSERT_NE(years, nullptr);
    // The year wheel's index counts from 1900, so 2019 is index 119; month index 6 is July, since
    // the wheel counts from zero and standaloneMonthName from one.
    years->setProperty("currentIndex", 2019 - 1900);
    months->setProperty("currentIndex", 6);
    shoot(QStringLiteral("form-month-year-chooser"));
    QQuickItem *month = driver.find(QStringLiteral("date_picker_month"));
    EXPECT_TRUE(month->property("text").toString().startsWith(QLocale().standaloneMonthName(7) + QStringLiteral(" 2019")))
        << month->property("text").toString().toStdString();
    // Tapping the heading again leaves the wheels for July 2019's days.
    driver.tap(month);
    ASSERT_TRUE(popupReady(QStringLiteral("date_picker_popover"))) << "its days laid out for July 2019";
    // Day items are named by year, month and day, the month counted from one.
    driver.tap(driver.waitForItem(QStringLiteral("date_picker_day_2019_7_14")));
    ASSERT_TRUE(waitUntil([&] { return !popupOpen(QStringLiteral("date_picker_popover")); })) << "a pick closes it";
    auto *formViewModel = form->property("viewModel").value<QObject *>();
    // The pick must reach the form's view model, not only close the popover.
    EXPECT_EQ(formViewModel->property("projectDate").toDateTime().date(), QDate(2019, 7, 14));
}

// On a phone's sheet the calendar's title stands whole beside every month's name.
TEST_F(NewUserScreens, OnAPhoneTheCalendarShowsItsTitleBesideEveryMonth)
{
    // 390×844 is a phone's window.
    driver.window->resize(390, 844);
    driver.tap(driver.waitForItem(QStringLiteral("empty_create_project_button"), list));
    QQuickItem *form = driver.waitForPage(QStringLiteral("createOrEditProjectPage"));
    ASSERT_NE(form, nullptr);
    driver.tap(driver.find(QStringLiteral("date_picker_value"), form));
    ASSERT_TRUE(popupReady(QStringLiteral("date_picker_popover")));
    QQuickItem *title = driver.find(QStringLiteral("date_picker_title"));
    QQuickItem *month = driver.find(QStringLiteral("date_picker_month"));
    ASSERT_TRUE(title && month);
    // Twelve months are stepped through with the next button, each checked after the screen
    // settles: the title not cut and the month's name given at least the width it asks for.
    for (int shown = 0; shown < 12; ++shown) {
        settle();
        const QString name = month->property("text").toString();
        EXPECT_FALSE(title->property("truncated").toBool()) << name.toStdString();
        EXPECT_GE(month->width(), month->implicitWidth()) << name.toStdString();
        driver.tap(driver.find(QStringLiteral("date_picker_next_month")));
    }
}

TEST_F(NewUserScreens, EscapeClosesTheDialogFirstThenGoesBack)
{
    const QString id = addProject(QStringLiteral("Depot"));
    QQuickItem *details = nullptr;
    QQuickItem *issue = nullptr;
    ASSERT_NO_FATAL_FAILURE(openIssueDeleteAlert(QStringLiteral("Depot"), id, details, issue));
    QTest::keyClick(driver.window, Qt::Key_Escape);
    // The first Escape only closes the alert and stays on the issue.
    ASSERT_TRUE(waitUntil([&] { return !popupOpen(QStringLiteral("issue_delete_alert")); }));
    EXPECT_EQ(driver.currentPage(), issue);
    // Each further Escape goes back one screen: the issue to its project, the project to the list.
    QTest::keyClick(driver.window, Qt::Key_Escape);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectDetailsPage")), details);
    QTest::keyClick(driver.window, Qt::Key_Escape);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectsPage")), list);
    // Every Escape closed or left, and nothing was deleted.
    EXPECT_EQ(await(store()->getProjectDetails(id)).value().issues.size(), 1) << "nothing was deleted";
}

TEST_F(NewUserScreens, SecondaryTextAndPhotoLabelsReadAtAA)
{
    const QString id = addProject(QStringLiteral("Depot"), QStringLiteral("Ada"));
    addIssues(id, 2, 1);
    // The first issue gets three text values through the repository, so its labels have text to be
    // read against their background.
    ASSERT_TRUE(await(AppContainer::shared().issueDetailsRepository()->updateIssue(
        await(store()->getProjectDetails(id)).value().issues.constFirst().issueId, QStringLiteral("Crack"),
        QStringLiteral("North wall"), QStringLiteral("Pat"))));
    refetch(1);
    // The page background the list and the screens are drawn on.
    const QColor page(0xF2, 0xF2, 0xF7);
    // Each label's colour, with its alpha and drawn opacity, is laid over its background, and the
    // pair must reach 4.5 to 1, the WCAG AA level for text.
    const auto check = [&](QQuickItem *root, const QString &name, const QColor &background) {
        QQuickItem *label = driver.waitForItem(name, root);
        ASSERT_NE(label, nullptr) << name.toStdString();
        const QColor drawn = over(label->property("color").value<QColor>(), drawnOpacity(label), background);
        EXPECT_GE(contrast(drawn, background), 4.5) << name.toStdString() << " " << drawn.name().toStdString();
    };
    check(list, QStringLiteral("project_list_item_subtitle"), page);
    check(list, QStringLiteral("project_list_item_issue_count"), page);
    check(list, QStringLiteral("project_list_item_description"), page);

    QQuickItem *details = openProject(QStringLiteral("Depot"));
    ASSERT_NE(details, nullptr);
    // The reorder hint stands on white at alpha 153, 60%, over the page.
    check(details, QStringLiteral("issue_reorder_hint"), over(QColor(255, 255, 255, 153), 1, page));

    QQuickItem *issue = openFirstIssue(details);
    ASSERT_NE(issue, nullptr);
    check(issue, QStringLiteral("issue_autosave_caption"), page);

    // Over the brightest photograph: the bar, then each label's own backing.
    QQuickItem *cell = driver.waitForItem(QStringLiteral("issue_photo_cell"), issue);
    ASSERT_NE(cell, nullptr);
    // The bar is taken at its worst: black at 60% over white, as over the brightest photograph;
    // each label's backing is then laid over that bar.
    const QColor bar = over(QColor(0, 0, 0, 153), 1, Qt::white);
    QQuickItem *backing = driver.find(QStringLiteral("issue_photo_label_backing"), cell);
    ASSERT_NE(backing, nullptr) << "the labels stand on a backing";
    const QColor behindLabel = over(backing->property("color").value<QColor>(), 1, bar);
    const QColor deleteColor = cell->property("deleteColor").value<QColor>();
    // Both the delete label's colour and white text must reach 4.5 to 1 on the backing.
    EXPECT_GE(contrast(deleteColor, behindLabel), 4.5) << deleteColor.name().toStdString();
    EXPECT_GE(contrast(Qt::white, behindLabel), 4.5);
    shoot(QStringLiteral("issue-photo-bar"));
}

// A description or a comment of several lines shows its first line cut to the row's width, at
// every width: on a phone, once the window has widened, and in a row made while it is wide.
TEST_F(NewUserScreens, ARowWithALineBreakShowsItsFirstLineToTheWidth)
{
    // The first line is long enough to be wider than a phone's label, so the narrow case has to
    // cut it.
    const QString firstLine = QStringLiteral("Second fix and snagging of the east wing, upper floors and stair cores");
    const QString text = firstLine + QStringLiteral("\nthen the basement");
    const auto addProjectDescribed = [&](const QString &title) {
        CreateProjectInfo info;
        info.title = title;
        info.description = text;
        return await(store()->createProject(info)).value();
    };
    const auto addIssueWithComment = [&](const QString &projectId, const QString &title, const QString &comment) {
        ASSERT_TRUE(await(store()->createIssue(projectId, title, comment, std::nullopt)));
    };
    // Cut to a narrow label, it still fills it; a label with room shows the whole first line.
    const auto expectShownToWidth = [&](const QString &name, QQuickItem *root, int labels, bool wide) {
        QList<QQuickItem *> shown;
        ASSERT_TRUE(waitUntil([&] { return (shown = driver.findAll(name, root)).size() == labels; })) << name.toStdString();
        ASSERT_TRUE(test::settle(driver.window));
        for (QQuickItem *label : std::as_const(shown)) {
            const qreal needed = QFontMetricsF(label->property("font").value<QFont>()).horizontalAdvance(firstLine);
            const qreal drawn = label->property("contentWidth").toReal();
            if (wide) {
                ASSERT_GT(label->width(), needed + 20) << name.toStdString();
                EXPECT_GE(drawn, needed) << name.toStdString() << " shows " << drawn << " of " << label->width();
            } else {
                ASSERT_LT(label->width(), needed) << name.toStdString();
                EXPECT_GT(drawn, label->width() - 30) << name.toStdString() << " shows " << drawn << " of " << label->width();
            }
        }
    };
    // The phone size first, then the window widens over rows already made.
    driver.window->resize(390, 844);
    const QString id = addProjectDescribed(QStringLiteral("Riverside"));
    addIssueWithComment(id, QStringLiteral("Crack"), text);
    refetch(1);
    expectShownToWidth(QStringLiteral("project_list_item_description"), list, 1, false);
    QQuickItem *details = openProject(QStringLiteral("Riverside"));
    ASSERT_NE(details, nullptr);
    expectShownToWidth(QStringLiteral("issue_row_comment"), details, 1, false);

    // Widened to a laptop's window, the row made on the phone must lay its comment out again.
    driver.window->resize(1366, 900);
    expectShownToWidth(QStringLiteral("issue_row_comment"), details, 1, true);
    // Blank lines typed before the words are passed over.
    addIssueWithComment(id, QStringLiteral("Leak"), QStringLiteral("\n  \n") + text);
    // Reloaded, the screen shows the new issue, so two comment labels are expected.
    details->findChild<ProjectDetailsViewModel *>()->loadProjectDetails();
    expectShownToWidth(QStringLiteral("issue_row_comment"), details, 2, true);
    shoot(QStringLiteral("line-break-issue-rows"));

    back(details);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectsPage")), list);
    // Back on the list, the project row made on the phone must now show its whole first line.
    expectShownToWidth(QStringLiteral("project_list_item_description"), list, 1, true);
    // This project is made while the window is wide, the third case.
    addProjectDescribed(QStringLiteral("Harbour"));
    refetch(2);
    expectShownToWidth(QStringLiteral("project_list_item_description"), list, 2, true);
    shoot(QStringLiteral("line-break-project-rows"));
}

TEST_F(NewUserScreens, AFullSizePhotographUpTo200MPIsKeptAndLargerOnesAreTold)
{
    QTemporaryDir photos;
    const QString large = photos.filePath(QStringLiteral("35mp.jpeg"));
    {
        // 7000 by 5000 is 35 million pixels, under the 200 MP limit the test's name sets.
        QImage photo(7000, 5000, QImage::Format_RGB32);
        photo.fill(QColor(90, 140, 200));
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(images::encodeJpeg(photo, 0.3));
    }
    const QString huge = photos.filePath(QStringLiteral("240mp.jpeg"));
    {
        QImage small(64, 48, QImage::Format_RGB32);
        small.fill(Qt::gray);
        QByteArray bytes = images::encodeJpeg(small, 0.5);
        // The file stays a 64×48 picture, but two big-endian 16-bit values after the searched
        // bytes are set to 12000 and 20000, whose product of 240 million gives the file its name;
        // the bytes must be found, or the file would be unchanged.
        const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
        ASSERT_GE(frame, 0);
        qToBigEndian<quint16>(12000, bytes.data() + frame + 5);
        qToBigEndian<quint16>(20000, bytes.data() + frame + 7);
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString id = addProject(QStringLiteral("Depot"));
    const QString issueId = addIssues(id, 1).constFirst();
    refetch(1);
    QQuickItem *details = openProject(QStringLiteral("Depot"));
    ASSERT_NE(details, nullptr);
    QQuickItem *issue = openFirstIssue(details);
    ASSERT_NE(issue, nullptr);

    // The native dialog is not driven: the visible picker dialog is found, its mode checked, then
    // it is closed and the loader is handed the file's URL as if it had been picked. Where several
    // dialogs share the name, the last visible one found is used.
    const auto import = [&](const QString &file) {
        // Each import waits for any earlier picker sheet to have closed, so the button is tapped
        // on the issue screen itself.
        ASSERT_TRUE(waitUntil([&] { return !popupOpen(QStringLiteral("image_picker_sheet")); }));
        settle();
        driver.tap(driver.waitForItem(QStringLiteral("issue_import_button"), issue));
        QObject *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            const auto dialogs = issue->findChildren<QObject *>(QStringLiteral("image_picker_dialog"));
            for (QObject *candidate : dialogs) {
                if (candidate->property("visible").toBool())
                    dialog = candidate;
            }
            return dialog != nullptr;
        }));
        // The issue takes one photograph: its library dialog lets the user pick one.
        EXPECT_EQ(dialog->property("fileMode").toInt(), 0 /* FileDialog.OpenFile */);
        QMetaObject::invokeMethod(dialog, "close");
        QMetaObject::invokeMethod(issue->findChild<QObject *>(QStringLiteral("image_picker_loader")), "load",
                                  Q_ARG(QList<QUrl>, {QUrl::fromLocalFile(file)}));
    };
    ASSERT_NO_FATAL_FAILURE(import(large));
    // A 35 MP photograph can take long to import, so up to 60 seconds are allowed.
    ASSERT_TRUE(waitUntil([&] { return !await(store()->getIssueDetails(issueId)).value().images.isEmpty(); }, 60s));
    const QString stored = await(store()->getIssueDetails(issueId)).value().images.constFirst().location.value();
    // The stored file must keep the full 7000 by 5000 size, not a scaled-down copy.
    EXPECT_EQ(QImageReader(FileUtility::shared().documentPath(FileUtility::imagesFolder, stored)).size(), QSize(7000, 5000))
        << "kept at full size";

    shoot(QStringLiteral("issue-with-a-35mp-photograph"));
    ASSERT_NO_FATAL_FAILURE(import(huge));
    // The message is read through the view model's toast in QML, empty when there is none.
    ASSERT_TRUE(waitUntil([&] {
        return driver.evaluate(issue, QStringLiteral("viewModel.toastMessage ? viewModel.toastMessage.message : ''")).toString()
               == QStringLiteral("The photograph is too large");
    }, 20s));
    // The oversized photograph was turned away: the issue still has only its first image.
    EXPECT_EQ(await(store()->getIssueDetails(issueId)).value().images.size(), 1);
}

// The annotation editor takes no Escape of its own: the root view's closes its open picker
// first, then leaves the editor as the back arrow does.
TEST_F(NewUserScreens, EscapeClosesTheEditorsPickerThenLeavesTheEditor)
{
    const QString id = addProject(QStringLiteral("Depot"));
    addIssues(id, 1, 1);
    refetch(1);
    QQuickItem *details = openProject(QStringLiteral("Depot"));
    ASSERT_NE(details, nullptr);
    QQuickItem *issue = openFirstIssue(details);
    ASSERT_NE(issue, nullptr);
    driver.tap(driver.waitForItem(QStringLiteral("issue_photo_draw"), issue));
    QQuickItem *editor = driver.waitForPage(QStringLiteral("image_editor"));
    ASSERT_NE(editor, nullptr);
    QQuickItem *tool = driver.waitForItem(QStringLiteral("editor_tool"), editor);
    // The editor is ready once its tool shows Rectangle.
    ASSERT_TRUE(waitUntil([&] { return tool->property("text").toString() == QLatin1String("Rectangle"); }));

    driver.tap(tool);
    ASSERT_TRUE(popupReady(QStringLiteral("tool_picker")));
    QTest::keyClick(driver.window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !popupOpen(QStringLiteral("tool_picker")); }));
    // The first Escape only closes the picker; the editor stays.
    EXPECT_EQ(driver.currentPage(), editor);
    QTest::keyClick(driver.window, Qt::Key_Escape);
    EXPECT_EQ(driver.waitForPage(QStringLiteral("issueDetailsView")), issue);
}

// Escape closes the innermost thing first: a text being typed ends, kept in the drawing. The next
// Escape, pressed by reflex, throws no shape away unasked: Escape again or Enter keeps editing,
// Discard leaves without saving. The back arrow leaves at once, without saving, as it always has;
// a drawing undone back to how it opened is no change, and Escape leaves.
TEST_F(NewUserScreens, EscapeEndsTheTypedTextThenAsksBeforeTheDrawingIsThrownAway)
{
    TypingInTheEditor typing;
    ASSERT_NO_FATAL_FAILURE(startTyping(QStringLiteral("Crack"), typing, true));
    const QString issueId = typing.issueId;
    QQuickItem *issue = typing.issue;
    QQuickItem *editor = typing.editor;
    limnery::quick::LimneryView *canvas = typing.canvas;
    // The annotation file's path comes from the photograph's base name; whether that file exists
    // tells whether the drawing was saved.
    const QString photo = await(store()->getIssueDetails(issueId)).value().images.constFirst().location.value();
    const QString annotation = FileUtility::shared().annotationPath(FileUtility::baseName(photo));

    QTest::keyClick(driver.window, Qt::Key_Escape);
    settle();
    // The first Escape ends the typing only; the editor stays open.
    ASSERT_EQ(driver.currentPage(), editor) << "the first Escape only ends the typing";
    EXPECT_FALSE(canvas->textEditor()->isActive());
    // Once the text ends, the tool goes back to Selection.
    EXPECT_TRUE(waitUntil([&] { return canvas->toolName() == QLatin1String("Selection"); }));
    EXPECT_TRUE(canvas->drawingJson().contains("\"Crack\"")) << "the text stays in the drawing";
    EXPECT_TRUE(canvas->canUndo());
    shoot(QStringLiteral("editor-after-escape-ends-the-typing"));
    // The drawing, rectangle and text both, is kept so every answer below can be checked against
    // it.
    const QByteArray drawn = canvas->drawingJson();
    ASSERT_TRUE(drawn.contains("\"Rectangle\""));

    // Escape, Return and the keypad's Enter all close the question and keep editing.
    for (const Qt::Key answer : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(QKeySequence(answer).toString().toStdString());
        QTest::keyClick(driver.window, Qt::Key_Escape);
        ASSERT_TRUE(popupReady(QStringLiteral("editor_discard_alert"))) << "the second Escape asks";
        EXPECT_EQ(driver.currentPage(), editor);
        if (answer == Qt::Key_Escape) {
            QQuickItem *keep = driver.find(QStringLiteral("editor_discard_keep"));
            ASSERT_NE(keep, nullptr);
            // Keep is the default button and is drawn bold.
            EXPECT_TRUE(keep->property("font").value<QFont>().bold()) << "keeping is the default and looks it";
            shoot(QStringLiteral("editor-asks-before-discarding"));
        }
        QTest::keyClick(driver.window, answer);
        ASSERT_TRUE(waitUntil([&] { return !popupOpen(QStringLiteral("editor_discard_alert")); }));
        settle();
        EXPECT_EQ(driver.currentPage(), editor) << "still editing";
        EXPECT_EQ(canvas->drawingJson(), drawn) << "no shape lost";
    }

    QTest::keyClick(driver.window, Qt::Key_Escape);
    ASSERT_TRUE(popupReady(QStringLiteral("editor_discard_alert")));
    // Only Discard leaves, and leaves without saving.
    driver.tap(driver.waitForItem(QStringLiteral("editor_discard_discard")));
    EXPECT_EQ(driver.waitForPage(QStringLiteral("issueDetailsView")), issue);
    ASSERT_TRUE(waitUntil([&] { return !popupOpen(QStringLiteral("editor_discard_alert")); }));
    settle();
    EXPECT_FALSE(QFile::exists(annotation)) << "discarded: nothing saved";

    // Drawn and undone: nothing to lose, Escape leaves.
    driver.tap(driver.waitForItem(QStringLiteral("issue_photo_draw"), issue));
    editor = driver.waitForPage(QStringLiteral("image_editor"));
    ASSERT_NE(editor, nullptr);
    canvas = qobject_cast<limnery::quick::LimneryView *>(driver.find(QStringLiteral("editor_canvas"), editor));
    QQuickItem *tool = driver.waitForItem(QStringLiteral("editor_tool"), editor);
    ASSERT_TRUE(waitUntil([&] { return tool->property("text").toString() == QLatin1String("Rectangle"); }));
    dragAcross(canvas);
    ASSERT_TRUE(waitUntil([&] { return canvas->hasShapes(); }));
    // Undoing the one shape brings the drawing back to how it opened, so there is nothing to lose
    // and Escape leaves without asking.
    QTest::keyClick(driver.window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !canvas->hasShapes(); }));
    QTest::keyClick(driver.window, Qt::Key_Escape);
    EXPECT_EQ(driver.waitForPage(QStringLiteral("issueDetailsView")), issue);
    EXPECT_FALSE(popupOpen(QStringLiteral("editor_discard_alert")));

    // The back arrow leaves a drawing unsaved without asking.
    driver.tap(driver.waitForItem(QStringLiteral("issue_photo_draw"), issue));
    editor = driver.waitForPage(QStringLiteral("image_editor"));
    ASSERT_NE(editor, nullptr);
    canvas = qobject_cast<limnery::quick::LimneryView *>(driver.find(QStringLiteral("editor_canvas"), editor));
    tool = driver.waitForItem(QStringLiteral("editor_tool"), editor);
    ASSERT_TRUE(waitUntil([&] { return tool->property("text").toString() == QLatin1String("Rectangle"); }));
    dragAcross(canvas);
    ASSERT_TRUE(waitUntil([&] { return canvas->hasShapes(); }));
    // The back arrow leaves at once, with no question and no file written.
    back(editor);
    EXPECT_EQ(driver.waitForPage(QStringLiteral("issueDetailsView")), issue);
    EXPECT_FALSE(popupOpen(QStringLiteral("editor_discard_alert")));
    EXPECT_FALSE(QFile::exists(annotation)) << "left as the back arrow leaves: nothing saved";
}

// Escape with the button held on the text being typed: the typing ends, the text stays, and the
// canvas goes on taking input: a rectangle dragged after the release is drawn.
TEST_F(NewUserScreens, TheCanvasTakesInputAfterEscapeWithTheButtonHeldOnTheText)
{
    TypingInTheEditor typing;
    ASSERT_NO_FATAL_FAILURE(startTyping(QStringLiteral("Crack"), typing));
    QQuickItem *editor = typing.editor;
    limnery::quick::LimneryView *canvas = typing.canvas;

    const QPoint onText = driver.centre(typing.field);
    // The button is pressed on the text field and Escape comes while it is still held; the release
    // follows.
    QTest::mousePress(driver.window, Qt::LeftButton, {}, onText);
    QTest::keyClick(driver.window, Qt::Key_Escape);
    QTest::mouseRelease(driver.window, Qt::LeftButton, {}, onText);
    settle();
    ASSERT_EQ(driver.currentPage(), editor);
    // The release after Escape must not open the text again.
    EXPECT_FALSE(canvas->textEditor()->isActive()) << "the release opens the text no more";
    EXPECT_TRUE(canvas->drawingJson().contains("\"Crack\""));

    // The canvas must still take a new tool and a drag after that release.
    ASSERT_NO_FATAL_FAILURE(pickTool(editor, QStringLiteral("Rectangle")));
    dragAcross(canvas);
    EXPECT_TRUE(waitUntil([&] { return canvas->drawingJson().contains("\"Rectangle\""); })) << "the drag is drawn";
}

// Tab moves on from a multi-line field, as from every other; no tab character is typed.
TEST_F(NewUserScreens, TabLeavesTheDescriptionAndTheComment)
{
    driver.tap(driver.waitForItem(QStringLiteral("empty_create_project_button"), list));
    QQuickItem *form = driver.waitForPage(QStringLiteral("createOrEditProjectPage"));
    ASSERT_NE(form, nullptr);
    QQuickItem *description = driver.find(QStringLiteral("voice_input"), driver.find(QStringLiteral("project_description"), form));
    driver.type(driver.find(QStringLiteral("project_title"), form), QStringLiteral("Mill"));
    // Tab from the title must reach the description's inner field.
    QTest::keyClick(driver.window, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return description->hasActiveFocus(); })) << "Tab from the title reaches it";
    // "Roof" is typed key by key, so a Tab after it would show in the text if the field took it.
    for (const char key : {'R', 'o', 'o', 'f'})
        QTest::keyClick(driver.window, key);
    QTest::keyClick(driver.window, Qt::Key_Tab);
    EXPECT_FALSE(description->hasActiveFocus());
    // The text must hold no tab character after the Tab that left it.
    EXPECT_EQ(description->property("text").toString(), QStringLiteral("Roof"));
    QTest::keyClick(driver.window, Qt::Key_Backtab);
    EXPECT_TRUE(waitUntil([&] { return description->hasActiveFocus(); })) << "and Shift+Tab goes back to it";
    back(form);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectsPage")), list);

    // refetch(1) expects the project the form left behind was not saved, since the form was left
    // with the back arrow.
    const QString id = addProject(QStringLiteral("Depot"));
    addIssues(id, 1);
    refetch(1);
    QQuickItem *details = openProject(QStringLiteral("Depot"));
    ASSERT_NE(details, nullptr);
    QQuickItem *issue = openFirstIssue(details);
    ASSERT_NE(issue, nullptr);
    QQuickItem *comment = driver.find(QStringLiteral("voice_input"), driver.find(QStringLiteral("issue_comment_field"), issue));
    QQuickItem *assignee = driver.find(QStringLiteral("voice_input"), driver.find(QStringLiteral("issue_assignee_field"), issue));
    // Tab from the comment, a field of several lines, must reach the assignee.
    driver.type(comment, QStringLiteral("Damp"));
    QTest::keyClick(driver.window, Qt::Key_Tab);
    EXPECT_TRUE(waitUntil([&] { return assignee->hasActiveFocus(); }));
    EXPECT_EQ(comment->property("text").toString(), QStringLiteral("Damp"));
}

// Enter presses a confirmation's default button: on a delete alert, as on the platform's, that
// is Cancel, so nothing is lost to a stray Enter.
TEST_F(NewUserScreens, EnterPressesTheDefaultButtonOfADeleteAlertWhichKeeps)
{
    const QString id = addProject(QStringLiteral("Depot"));
    QQuickItem *details = nullptr;
    QQuickItem *issue = nullptr;
    ASSERT_NO_FATAL_FAILURE(openIssueDeleteAlert(QStringLiteral("Depot"), id, details, issue));
    QQuickItem *cancel = driver.find(QStringLiteral("confirm_delete_cancel"));
    ASSERT_NE(cancel, nullptr);
    // The default button is drawn bold.
    EXPECT_TRUE(cancel->property("font").value<QFont>().bold()) << "the default button looks it";
    // Return presses Cancel: the alert closes, the issue screen stays and the issue remains.
    QTest::keyClick(driver.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !popupOpen(QStringLiteral("issue_delete_alert")); }));
    EXPECT_EQ(driver.currentPage(), issue);
    EXPECT_EQ(await(store()->getProjectDetails(id)).value().issues.size(), 1);

    back(issue);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectDetailsPage")), details);
    back(details);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectsPage")), list);
    QQuickItem *row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = projectRow(QStringLiteral("Depot"))) != nullptr; }));
    // A right click opens the project's context menu on a desktop.
    QTest::mouseClick(driver.window, Qt::RightButton, {}, driver.centre(row));
    ASSERT_TRUE(popupReady(QStringLiteral("project_context_menu")));
    driver.tap(driver.waitForItem(QStringLiteral("context_delete")));
    ASSERT_TRUE(popupReady(QStringLiteral("delete_projects_alert")));
    // The keypad's Enter on the projects' delete alert must likewise cancel; the project still
    // loads from the store.
    QTest::keyClick(driver.window, Qt::Key_Enter);
    ASSERT_TRUE(waitUntil([&] { return !popupOpen(QStringLiteral("delete_projects_alert")); }));
    EXPECT_TRUE(await(store()->getProjectDetails(id)));
}

// Tab reaches the projects, the arrows move between them and Enter opens one; the same on the
// project's issues.
TEST_F(NewUserScreens, TheArrowsAndEnterOpenProjectsAndIssues)
{
    // Three projects of three issues each, so both lists have rows to move between.
    for (const char *title : {"Alder Court", "Birch House", "Cedar Lodge"}) {
        const QString id = addProject(QString::fromLatin1(title));
        addIssues(id, 3);
    }
    refetch(3);
    QQuickItem *listView = driver.waitForItem(QStringLiteral("project_list_view"), list);
    ASSERT_NE(listView, nullptr);
    // Up to 12 Tabs are sent, stopping once the list has focus.
    for (int presses = 0; presses < 12 && !listView->hasActiveFocus(); ++presses)
        QTest::keyClick(driver.window, Qt::Key_Tab);
    ASSERT_TRUE(listView->hasActiveFocus()) << "Tab reaches the list";
    ASSERT_TRUE(waitUntil([&] { return listView->property("currentIndex").toInt() == 0; }));
    QTest::keyClick(driver.window, Qt::Key_Down);
    QTest::keyClick(driver.window, Qt::Key_Down);
    // Down, down and up leave the current row at index 1.
    QTest::keyClick(driver.window, Qt::Key_Up);
    ASSERT_EQ(listView->property("currentIndex").toInt(), 1);
    // The title is read from the current row through QML, to compare with the screen that Enter
    // opens.
    const QString chosen = driver.evaluate(listView, QStringLiteral("currentItem.project.title")).toString();
    EXPECT_FALSE(chosen.isEmpty());
    shoot(QStringLiteral("list-keyboard-focus"));
    QTest::keyClick(driver.window, Qt::Key_Return);
    QQuickItem *details = driver.waitForPage(QStringLiteral("projectDetailsPage"));
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(waitUntil([&] { return details->findChild<ProjectDetailsViewModel *>()->hasProject(); }));
    EXPECT_EQ(driver.find(QStringLiteral("project_details_title"), details)->property("text").toString(), chosen);

    QQuickItem *issues = driver.waitForItem(QStringLiteral("issue_list"), details);
    // Up to 20 Tabs are sent, with queued events delivered after each, since a focus change may
    // post events before it is done.
    for (int presses = 0; presses < 20 && driver.window->activeFocusItem() != issues; ++presses) {
        QTest::keyClick(driver.window, Qt::Key_Tab);
        test::deliverQueuedEvents();
    }
    ASSERT_EQ(driver.window->activeFocusItem(), issues) << "Tab reaches the issues";
    QTest::keyClick(driver.window, Qt::Key_Down);
    QTest::keyClick(driver.window, Qt::Key_Down);
    // Two Downs from the first row make index 2 current.
    ASSERT_EQ(issues->property("currentIndex").toInt(), 2);
    shoot(QStringLiteral("issues-keyboard-focus"));
    // From the rows, Shift+Tab goes back to the buttons that make issues above them (Camera only
    // where there is a camera), and Tab comes back to the rows.
    const auto keyboardOn = [&](const char *name) {
        for (QQuickItem *item = driver.window->activeFocusItem(); item; item = item->parentItem()) {
            if (item->objectName() == QLatin1String(name))
                return true;
        }
        return false;
    };
    // The buttons in the order Tab meets them, Camera first where there is one; Shift+Tab from the
    // rows meets them last to first, hence the reversed walk.
    QStringList buttons{QStringLiteral("import_button"), QStringLiteral("create_issue_button"),
                        QStringLiteral("batch_import_button")};
    if (!driver.find(QStringLiteral("camera_button"), details)->property("unavailable").toBool())
        buttons.prepend(QStringLiteral("camera_button"));
    // The rows are marked only while the keyboard is on them.
    const auto rowsMarked = [&] { return driver.find(QStringLiteral("issue_row_focus"), details) != nullptr; };
    for (auto button = buttons.crbegin(); button != buttons.crend(); ++button) {
        QTest::keyClick(driver.window, Qt::Key_Backtab);
        EXPECT_TRUE(waitUntil([&] { return keyboardOn(qPrintable(*button)); })) << button->toStdString();
        EXPECT_FALSE(rowsMarked()) << button->toStdString();
    }
    // As many Tabs as there are buttons lead back past them to the rows.
    for (qsizetype on = 0; on < buttons.size(); ++on) {
        QTest::keyClick(driver.window, Qt::Key_Tab);
        test::deliverQueuedEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return driver.window->activeFocusItem() == issues; })) << "Tab goes back to the issues";
    // The current row is kept while the keyboard was away.
    ASSERT_EQ(issues->property("currentIndex").toInt(), 2);
    EXPECT_TRUE(rowsMarked());
    // The issue at index 2 is the one Enter must open, checked by the page's issueId.
    const QString issueId = details->findChild<ProjectDetailsViewModel *>()->issues()->issueIdAt(2);
    QTest::keyClick(driver.window, Qt::Key_Enter);
    QQuickItem *issue = driver.waitForPage(QStringLiteral("issueDetailsView"));
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->property("issueId").toString(), issueId);

    // Back from an issue opened from the keyboard, the keyboard is on the rows again; back from
    // one a click on Create made, no row is marked.
    back(issue);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectDetailsPage")), details);
    // Back from an issue opened by Enter, the rows are marked again.
    EXPECT_TRUE(waitUntil(rowsMarked));
    driver.tap(driver.find(QStringLiteral("create_issue_button"), details));
    issue = driver.waitForPage(QStringLiteral("issueDetailsView"));
    ASSERT_NE(issue, nullptr);
    back(issue);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectDetailsPage")), details);
    // Back from one made with a click on Create, no row is marked.
    EXPECT_FALSE(rowsMarked());
}

// The month and year wheels of the date picker turn with a click on an entry in view and with
// the mouse wheel, a step a notch, as well as with a drag.
TEST_F(NewUserScreens, TheDateWheelsTakeClicksAndTheMouseWheel)
{
    driver.tap(driver.waitForItem(QStringLiteral("empty_create_project_button"), list));
    QQuickItem *form = driver.waitForPage(QStringLiteral("createOrEditProjectPage"));
    ASSERT_NE(form, nullptr);
    driver.tap(driver.find(QStringLiteral("date_picker_value"), form));
    ASSERT_TRUE(popupReady(QStringLiteral("date_picker_popover")));
    driver.tap(driver.waitForItem(QStringLiteral("date_picker_month")));
    QQuickItem *years = driver.waitForItem(QStringLiteral("date_picker_year_wheel"));
    QQuickItem *months = driver.waitForItem(QStringLiteral("date_picker_month_wheel"));
    ASSERT_TRUE(years && months);
    // The wheels are waited on to stop before their starting values are read.
    ASSERT_TRUE(waitUntil([&] { return !years->property("moving").toBool(); }));
    const int year = 1900 + years->property("currentIndex").toInt();
    const int month = months->property("currentIndex").toInt();

    // Each notch is an angle of 120, the usual step of one wheel notch, negative to turn
    // downwards; the event is sent straight to the window at the wheel's centre. Starting at 2024:
    // three notches reach 2027, then five back reach 2022.
    const auto turn = [&](QQuickItem *wheel, int notches) {
        const QPointF at = wheel->mapToScene(QPointF(wheel->width() / 2, wheel->height() / 2));
        QWheelEvent event(at, driver.window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(driver.window, &event);
    };
    for (int notch = 0; notch < 3; ++notch)
        turn(years, 1);
    ASSERT_TRUE(waitUntil([&] { return years->property("currentIndex").toInt() == year - 1900 + 3; }));
    turn(years, -5);
    ASSERT_TRUE(waitUntil([&] { return years->property("currentIndex").toInt() == year - 1900 - 2; }));
    // The year stays where the wheel left it.
    ASSERT_TRUE(waitUntil([&] { return !years->property("moving").toBool(); }));
    EXPECT_EQ(years->property("currentIndex").toInt(), year - 1900 - 2);
    turn(months, 1);
    // The month wheel wraps: a notch from index 11, December, goes to 0.
    ASSERT_TRUE(waitUntil([&] { return months->property("currentIndex").toInt() == (month + 1) % 12; }));

    // A click on the year shown just below the current one, once the wheels stand still.
    ASSERT_TRUE(popupReady(QStringLiteral("date_picker_popover")));
    QQuickItem *below = nullptr;
    // The year wheel now shows year − 2; the entry below it reads year − 1. Where several items
    // carry that text, the last found is used.
    for (QQuickItem *item : test::itemsUnder(years)) {
        if (item->property("text").toString() == QString::number(year - 1))
            below = item;
    }
    ASSERT_NE(below, nullptr);
    driver.tap(below);
    ASSERT_TRUE(waitUntil([&] { return years->property("currentIndex").toInt() == year - 1900 - 1; }));
    QQuickItem *shown = driver.find(QStringLiteral("date_picker_month"));
    // The month heading must show the year the tap chose.
    EXPECT_TRUE(waitUntil([&] { return shown->property("text").toString().contains(QString::number(year - 1)); }))
        << shown->property("text").toString().toStdString();
}

// Ctrl+Q closes the window, as its close button does.
TEST_F(NewUserScreens, CtrlQQuits)
{
    // Quitting when the last window closes is turned off for the test, so Ctrl+Q's close does not
    // end the test binary, and it is put back after.
    const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ASSERT_TRUE(driver.window->isVisible());
    QTest::keyClick(driver.window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return !driver.window->isVisible(); }));
    QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
    // The next case of a binary run whole starts on the window as the app opens it.
    driver.window->show();
}

// Wider than a tablet, the screens stand in a centred column of a tablet's width: the photo strip
// and the fields keep a tablet's size rather than stretch across a laptop's window.
TEST_F(NewUserScreens, AtLaptopWidthsTheScreensKeepATabletsColumn)
{
    // Four issues, the first three with photographs, then five more on the first issue for six in
    // all, enough for its screen to scroll.
    const QString id = addProject(QStringLiteral("Riverside Apartments"), QStringLiteral("Jory Tennant"));
    const QString firstIssue = addIssues(id, 4, 3).constFirst();
    // Enough photographs on the first issue for its screen to scroll.
    for (int i = 0; i < 5; ++i) {
        QImage photo(480, 360, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 60, 120, 220));
        ASSERT_TRUE(await(store()->addImageToIssue(firstIssue, photo)));
    }
    refetch(1);
    // Two laptop widths, each from the list down to an issue and back.
    for (const QSize size : {QSize(1366, 900), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        driver.window->resize(size);
        ASSERT_TRUE(test::settle(driver.window));
        // A column item must be the given width within half a pixel and centred in the window
        // within a pixel.
        const auto expectCentredColumn = [&](QQuickItem *item, double width) {
            ASSERT_NE(item, nullptr);
            const QRectF rect(item->mapToScene(QPointF()), item->size());
            EXPECT_NEAR(rect.width(), width, 0.5) << item->objectName().toStdString();
            EXPECT_NEAR(rect.center().x(), size.width() / 2.0, 1) << item->objectName().toStdString();
        };
        QQuickItem *row = nullptr;
        // Rows are named project_row_ and the project's id.
        ASSERT_TRUE(waitUntil([&] { return (row = driver.find(QStringLiteral("project_row_") + id, list)) != nullptr; }));
        expectCentredColumn(row, 820);
        shoot(QStringLiteral("list-%1x%2").arg(size.width()).arg(size.height()));

        QQuickItem *details = openProject(QStringLiteral("Riverside Apartments"));
        ASSERT_NE(details, nullptr);
        QQuickItem *strip = driver.waitForItem(QStringLiteral("photo_strip"), details);
        expectCentredColumn(strip, 820);
        // The strip keeps 16 by 9: 820 × 9 / 16 is 461.25 pixels high.
        EXPECT_NEAR(strip->height(), 820 * 9.0 / 16, 0.5);
        for (const char *name : {"camera_button", "import_button", "create_issue_button", "batch_import_button"}) {
            QQuickItem *button = driver.find(QString::fromLatin1(name), details);
            ASSERT_NE(button, nullptr) << name;
            // All four buttons must stand at the camera button's height, one row as on a tablet.
            EXPECT_NEAR(button->mapToScene(QPointF()).y(), driver.find(QStringLiteral("camera_button"), details)->mapToScene(QPointF()).y(), 1)
                << name << ": the tablet's one row";
        }
        shoot(QStringLiteral("details-%1x%2").arg(size.width()).arg(size.height()));

        ASSERT_NE(driver.waitForItem(QStringLiteral("issue_list_item"), details), nullptr);
        driver.tap(driver.findAll(QStringLiteral("issue_list_item"), details).constFirst());
        QQuickItem *issue = driver.waitForPage(QStringLiteral("issueDetailsView"));
        ASSERT_NE(issue, nullptr);
        // The title field is 32 pixels narrower than the 820-pixel column and centred with it.
        expectCentredColumn(driver.waitForItem(QStringLiteral("issue_title_field"), issue), 820 - 32);
        QQuickItem *cell = driver.waitForItem(QStringLiteral("issue_photo_cell"), issue);
        ASSERT_NE(cell, nullptr);
        // Under 400 pixels a cell, two photographs fit a row of the column.
        EXPECT_LT(cell->width(), 400) << "two to a row, as on the tablet";
        shoot(QStringLiteral("issue-%1x%2").arg(size.width()).arg(size.height()));
        // The wheel turned beside the column scrolls the screen as over it.
        QQuickItem *grid = driver.find(QStringLiteral("issue_photo_grid"), issue);
        const qreal before = grid->property("contentY").toReal();
        // 40 pixels from the window's left edge is outside the centred column at both widths; two
        // notches (−240) sent there must still scroll the photograph grid.
        const QPointF beside(40, size.height() / 2.0);
        QWheelEvent wheel(beside, driver.window->mapToGlobal(beside.toPoint()), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(driver.window, &wheel);
        EXPECT_TRUE(waitUntil([&] { return grid->property("contentY").toReal() > before; }));
        back(issue);
        ASSERT_EQ(driver.waitForPage(QStringLiteral("projectDetailsPage")), details);
        back(details);
        ASSERT_EQ(driver.waitForPage(QStringLiteral("projectsPage")), list);
    }
}

// The three sizes a new user tried; at the narrowest the title and the buttons keep their room.
TEST_F(NewUserScreens, TheScreensFitPhoneTabletAndSmallWidths)
{
    const QString id = addProject(QStringLiteral("Riverside Apartments"), QStringLiteral("Jory Tennant"));
    addIssues(id, 4, 3);
    refetch(1);
    QQuickItem *details = openProject(QStringLiteral("Riverside Apartments"));
    ASSERT_NE(details, nullptr);
    // A phone, a tablet and the narrowest phone; the project screen is checked at each.
    for (const QSize size : {QSize(390, 844), QSize(820, 1180), QSize(320, 568)}) {
        SCOPED_TRACE(size.width());
        driver.window->resize(size);
        settle();
        QQuickItem *title = driver.find(QStringLiteral("navigation_title"), header(details));
        // The screen's title must not be cut at any of the three sizes.
        EXPECT_FALSE(title->property("truncated").toBool()) << title->property("text").toString().toStdString();
        QQuickItem *card = driver.find(QStringLiteral("create_issue_card"), details);
        ASSERT_NE(card, nullptr);
        const QRectF cardRect(card->mapToScene(QPointF()), card->size());
        for (const char *name : {"camera_button", "import_button", "create_issue_button", "batch_import_button"}) {
            QQuickItem *button = driver.find(QString::fromLatin1(name), card);
            ASSERT_NE(button, nullptr) << name;
            const QRectF rect(button->mapToScene(QPointF()), button->size());
            // Each button must keep at least 8 pixels inside the card on both sides.
            EXPECT_GE(rect.left(), cardRect.left() + 8) << name;
            EXPECT_LE(rect.right(), cardRect.right() - 8) << name;
        }
        shoot(QStringLiteral("details-%1x%2").arg(size.width()).arg(size.height()));
    }
    // The list is shot at each size after the project screen is left, starting at the narrowest
    // the loop ended on.
    back(details);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectsPage")), list);
    shoot(QStringLiteral("list-320x568"));
    driver.window->resize(390, 844);
    shoot(QStringLiteral("list-390x844"));
    driver.window->resize(820, 1180);
    shoot(QStringLiteral("list-820x1180"));
}

} // namespace
} // namespace plumbrook
