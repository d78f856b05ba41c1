// The project screens under a desktop's keyboard, driven through the shipped app: a button the
// keyboard reaches shows it and takes Return and Enter, the form opens on its title and its date
// is set without the mouse (the calendar opening on its day), Escape empties the search first;
// and a batch import that fails in part says which files failed.
#include "AppDriver.h"
#include "Popups.h"

#include "foundation/images/ImageProcessing.h"
#include "foundation/store/ProjectListDataSource.h"
#include "foundation/wiring/AppContainer.h"
#include "projects/details/ProjectDetailsViewModel.h"
#include "projects/list/ProjectListViewModel.h"

#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>

namespace plumbrook {
namespace {

using test::await;
using test::waitUntil;
using namespace std::chrono_literals;

class DesktopConventions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = driver.waitForPage(QStringLiteral("projectsPage"));
        ASSERT_NE(list, nullptr);
        listViewModel = list->findChild<ProjectListViewModel *>();
    }

    QString addProject(const QString &title)
    {
        CreateProjectInfo info;
        info.title = title;
        return await(AppContainer::shared().projectListDataSource()->createProject(info)).value();
    }

    void refetch(int expectedRows)
    {
        listViewModel->refresh();
        ASSERT_TRUE(waitUntil([&] { return !listViewModel->processing() && listViewModel->rows()->count() == expectedRows; }));
    }

    QQuickItem *openProject(const QString &title)
    {
        QQuickItem *row = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (QQuickItem *item : driver.findAll(QStringLiteral("project_list_item_title"), list)) {
                if (item->property("text").toString() == title)
                    row = item;
            }
            return row != nullptr;
        }));
        if (!row)
            return nullptr;
        driver.tap(row);
        QQuickItem *details = driver.waitForPage(QStringLiteral("projectDetailsPage"));
        if (details) {
            EXPECT_TRUE(waitUntil([&] { return details->findChild<ProjectDetailsViewModel *>()->hasProject(); }));
        }
        return details;
    }

    /** Whether the keyboard is on `item` or on something inside it. */
    bool keyboardOn(const QQuickItem *item) const
    {
        for (QQuickItem *focused = driver.window->activeFocusItem(); focused; focused = focused->parentItem()) {
            if (focused == item)
                return true;
        }
        return false;
    }

    /** Whether the keyboard is on `item` as Tab puts it there (a control shows it has it). */
    bool reached(const QQuickItem *item) const
    {
        const QVariant visualFocus = item->property("visualFocus");
        return keyboardOn(item) && (!visualFocus.isValid() || visualFocus.toBool());
    }

    /** Presses Tab (Shift+Tab with `back`) until the keyboard is on `item`; false after `most` presses. */
    bool tabTo(const QQuickItem *item, int most = 30, bool back = false)
    {
        for (int presses = 0; presses < most && !reached(item); ++presses)
            QTest::keyClick(driver.window, back ? Qt::Key_Backtab : Qt::Key_Tab);
        return reached(item);
    }

    /**
     * Once a file dialog has closed, the window has the keyboard again, as a desktop gives it back
     * to the window that opened the dialog (offscreen, nothing does).
     */
    void windowActiveAgain()
    {
        driver.window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(driver.window));
    }

    /** The focus ring drawn on `button`, when it shows one around what the button draws. */
    static QQuickItem *ringOn(QQuickItem *button)
    {
        const auto children = button->childItems();
        for (QQuickItem *child : children) {
            if (child->objectName() != QLatin1String("focus_ring") || !child->isVisible())
                continue;
            auto *background = button->property("background").value<QQuickItem *>();
            const QRectF drawn = background ? QRectF(background->position(), background->size())
                                            : QRectF(0, 0, button->width(), button->height());
            const QRectF ring(child->position(), child->size());
            if (ring.contains(drawn) && ring != drawn)
                return child;
        }
        return nullptr;
    }

    /** The button inside `item` (the item itself, or a picker button's own button). */
    static QQuickItem *buttonIn(QQuickItem *item)
    {
        if (item->inherits("QQuickAbstractButton"))
            return item;
        for (QQuickItem *inner : test::itemsUnder(item)) {
            if (inner->inherits("QQuickAbstractButton"))
                return inner;
        }
        return nullptr;
    }

    bool popupOpen(const QString &name)
    {
        const auto items = test::itemsUnder(driver.window->contentItem());
        return std::any_of(items.begin(), items.end(), [&](QQuickItem *item) {
            return item->inherits("QQuickPopupItem") && item->parent() && item->parent()->objectName() == name
                   && item->isVisible();
        });
    }

    /** The project screen's open library dialog, once it is shown. */
    QObject *openLibraryDialog(QQuickItem *details)
    {
        QObject *dialog = nullptr;
        waitUntil([&] {
            const auto dialogs = details->findChildren<QObject *>(QStringLiteral("image_picker_dialog"));
            for (QObject *candidate : dialogs) {
                if (candidate->property("visible").toBool())
                    dialog = candidate;
            }
            return dialog != nullptr;
        });
        return dialog;
    }

    /** Types `text` into whatever has the keyboard. */
    void typeKeys(const QString &text)
    {
        for (const QChar character : text)
            QTest::keyClick(driver.window, character.toLatin1());
    }

    void shoot(const QString &name) { test::saveScreenshot(driver.window, name); }

    test::AppDriver driver;
    QQuickItem *list = nullptr;
    ProjectListViewModel *listViewModel = nullptr;
};

// Create Project, Import and Batch Import, reached with Tab, show a ring and are pressed by
// Return or by Enter.
TEST_F(DesktopConventions, AButtonTheKeyboardReachesShowsARingAndReturnOrEnterPressesIt)
{
    QQuickItem *create = driver.waitForItem(QStringLiteral("empty_create_project_button"), list);
    ASSERT_NE(create, nullptr);
    // From the search field the next stop is the button: the empty list is none, with nothing to show.
    QQuickItem *search = driver.find(QStringLiteral("search_text"), list);
    ASSERT_NE(search, nullptr);
    search->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(create, 1));
    EXPECT_TRUE(waitUntil([&] { return ringOn(create) != nullptr; })) << "Create Project shows the keyboard is on it";
    shoot(QStringLiteral("keyboard-create-project-ring"));
    QTest::keyClick(driver.window, Qt::Key_Return);
    QQuickItem *form = driver.waitForPage(QStringLiteral("createOrEditProjectPage"));
    ASSERT_NE(form, nullptr) << "Return pressed it";
    QTest::keyClick(driver.window, Qt::Key_Escape);
    ASSERT_EQ(driver.waitForPage(QStringLiteral("projectsPage")), list);

    addProject(QStringLiteral("Depot"));
    refetch(1);
    QQuickItem *details = openProject(QStringLiteral("Depot"));
    ASSERT_NE(details, nullptr);
    struct Case
    {
        const char *button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int fileMode; // the library's: one file, or several
    };
    const Case cases[] = {
        {"import_button", Qt::Key_Return, Qt::NoModifier, 0},
        {"batch_import_button", Qt::Key_Enter, Qt::KeypadModifier, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        QQuickItem *button = buttonIn(driver.waitForItem(QString::fromLatin1(c.button), details));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(tabTo(button));
        EXPECT_TRUE(waitUntil([&] { return ringOn(button) != nullptr; }));
        QTest::keyClick(driver.window, c.key, c.modifiers);
        QObject *dialog = openLibraryDialog(details);
        ASSERT_NE(dialog, nullptr) << "the key pressed it";
        EXPECT_EQ(dialog->property("fileMode").toInt(), c.fileMode);
        QMetaObject::invokeMethod(dialog, "reject");
        ASSERT_TRUE(waitUntil([&] { return !popupOpen(QStringLiteral("image_picker_sheet")); }));
        ASSERT_NO_FATAL_FAILURE(windowActiveAgain());
    }
}

// The form opens on its title; Tab reaches the date, whose calendar, month and year wheels,
// days and clear button all answer the keyboard; a button clicked with the mouse shows no ring
// and leaves Return alone; a click on a wheel gives it the arrows.
TEST_F(DesktopConventions, TheFormOpensOnItsTitleAndTheKeyboardSetsAndClearsTheDate)
{
    driver.tap(driver.waitForItem(QStringLiteral("empty_create_project_button"), list));
    QQuickItem *form = driver.waitForPage(QStringLiteral("createOrEditProjectPage"));
    ASSERT_NE(form, nullptr);
    auto *formViewModel = form->property("viewModel").value<QObject *>();
    QQuickItem *title = driver.find(QStringLiteral("voice_input"), driver.find(QStringLiteral("project_title"), form));
    ASSERT_TRUE(waitUntil([&] { return title->hasActiveFocus(); })) << "the title has the keyboard at once";
    typeKeys(QStringLiteral("Mill"));
    EXPECT_EQ(formViewModel->property("title").toString(), QStringLiteral("Mill"));

    QQuickItem *date = driver.find(QStringLiteral("project_date"), form);
    ASSERT_TRUE(tabTo(date, 3)) << "Tab reaches the date after the description";
    EXPECT_TRUE(waitUntil([&] { return ringOn(date) != nullptr; }));
    QTest::keyClick(driver.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return popupOpen(QStringLiteral("date_picker_popover")); }));

    // Month and year on the wheels: the month two on, the year one back.
    QQuickItem *month = driver.waitForItem(QStringLiteral("date_picker_month"));
    ASSERT_TRUE(tabTo(month, 5));
    EXPECT_TRUE(waitUntil([&] { return ringOn(month) != nullptr; }));
    QTest::keyClick(driver.window, Qt::Key_Return);
    QQuickItem *months = driver.waitForItem(QStringLiteral("date_picker_month_wheel"));
    QQuickItem *years = driver.waitForItem(QStringLiteral("date_picker_year_wheel"));
    ASSERT_TRUE(months && years);
    const int shownMonth = months->property("currentIndex").toInt();
    const int shownYear = 1900 + years->property("currentIndex").toInt();
    ASSERT_TRUE(tabTo(months, 3));
    QTest::keyClick(driver.window, Qt::Key_Down);
    QTest::keyClick(driver.window, Qt::Key_Down);
    ASSERT_TRUE(tabTo(years, 2));
    QTest::keyClick(driver.window, Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] {
        return months->property("currentIndex").toInt() == (shownMonth + 2) % 12
               && years->property("currentIndex").toInt() == shownYear - 1 - 1900;
    }));
    shoot(QStringLiteral("keyboard-date-wheels"));

    // Back to the days, then from the first of the month one day on and a week down: the 9th.
    ASSERT_TRUE(tabTo(month, 3, true));
    QTest::keyClick(driver.window, Qt::Key_Return);
    QQuickItem *grid = driver.waitForItem(QStringLiteral("date_picker_grid"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(tabTo(grid, 5));
    QTest::keyClick(driver.window, Qt::Key_Right);
    QTest::keyClick(driver.window, Qt::Key_Down);
    shoot(QStringLiteral("keyboard-date-day"));
    QTest::keyClick(driver.window, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitUntil([&] { return !popupOpen(QStringLiteral("date_picker_popover")); })) << "a pick closes it";
    EXPECT_EQ(formViewModel->property("projectDate").toDateTime().date(), QDate(shownYear - 1, (shownMonth + 2) % 12 + 1, 9));

    // The keyboard is back on the date, and shows it; its clear button is next.
    EXPECT_TRUE(waitUntil([&] { return ringOn(date) != nullptr; }));
    QQuickItem *clear = buttonIn(driver.waitForItem(QStringLiteral("date_picker_clear"), form));
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(tabTo(clear, 2));
    EXPECT_TRUE(waitUntil([&] { return ringOn(clear) != nullptr; }));
    QTest::keyClick(driver.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !formViewModel->property("hasProjectDate").toBool(); }));

    // With the mouse: a button clicked has the keyboard but shows no ring, and Return is not its.
    driver.tap(driver.find(QStringLiteral("date_picker_value"), form));
    ASSERT_TRUE(waitUntil([&] { return popupOpen(QStringLiteral("date_picker_popover")); }));
    QQuickItem *next = driver.waitForItem(QStringLiteral("date_picker_next_month"));
    const QString monthBefore = month->property("text").toString();
    driver.tap(next);
    ASSERT_TRUE(waitUntil([&] { return month->property("text").toString() != monthBefore; }));
    const QString monthClicked = month->property("text").toString();
    ASSERT_TRUE(next->hasActiveFocus());
    ASSERT_TRUE(test::settle(driver.window));
    EXPECT_EQ(ringOn(next), nullptr);
    QTest::keyClick(driver.window, Qt::Key_Return);
    test::deliverQueuedEvents();
    EXPECT_EQ(month->property("text").toString(), monthClicked);

    // A click on a wheel gives it the arrows.
    driver.tap(month);
    months = driver.waitForItem(QStringLiteral("date_picker_month_wheel"));
    ASSERT_NE(months, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !months->property("moving").toBool(); }));
    const int before = months->property("currentIndex").toInt();
    driver.tap(months);
    EXPECT_TRUE(waitUntil([&] { return months->hasActiveFocus(); })) << "the click gave the wheel the keyboard";
    QTest::keyClick(driver.window, Qt::Key_Down);
    EXPECT_TRUE(waitUntil([&] { return months->property("currentIndex").toInt() == (before + 1) % 12; }));
}

// The calendar opens with the keyboard on the day it shows, so the arrows and Return work at
// once; Return or Enter on the month or the year wheel goes back to the days, the keyboard on them.
TEST_F(DesktopConventions, TheCalendarOpensOnItsDayAndAWheelsReturnGoesBackToTheDays)
{
    driver.tap(driver.waitForItem(QStringLiteral("empty_create_project_button"), list));
    QQuickItem *form = driver.waitForPage(QStringLiteral("createOrEditProjectPage"));
    ASSERT_NE(form, nullptr);
    auto *formViewModel = form->property("viewModel").value<QObject *>();
    const auto pickedDate = [&] { return formViewModel->property("projectDate").toDateTime().date(); };
    QQuickItem *date = driver.find(QStringLiteral("project_date"), form);
    ASSERT_TRUE(tabTo(date, 3));
    const auto openCalendar = [&]() -> QQuickItem * {
        EXPECT_TRUE(waitUntil([&] { return reached(date); })) << "the keyboard is on the date";
        QTest::keyClick(driver.window, Qt::Key_Return);
        if (!test::waitForOpenPopup(driver.window, QStringLiteral("date_picker_popover")))
            return nullptr;
        QQuickItem *grid = driver.find(QStringLiteral("date_picker_grid"));
        EXPECT_TRUE(grid && grid->hasActiveFocus()) << "the days have the keyboard";
        return grid;
    };
    // The cursor stands on the day shown selected: today, with no date set.
    ASSERT_NE(openCalendar(), nullptr);
    const QDate today = QDate::currentDate();
    QQuickItem *cursor = driver.find(QStringLiteral("date_picker_day_cursor"));
    ASSERT_NE(cursor, nullptr) << "a day is marked";
    EXPECT_EQ(cursor->parentItem()->property("day").toInt(), today.day());
    shoot(QStringLiteral("keyboard-calendar-opened"));
    QTest::keyClick(driver.window, Qt::Key_Right);
    QTest::keyClick(driver.window, Qt::Key_Down);
    QTest::keyClick(driver.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !popupOpen(QStringLiteral("date_picker_popover")); })) << "Return picked the day";
    EXPECT_EQ(pickedDate(), today.addDays(8));

    const struct
    {
        const char *wheel;
        Qt::Key turn;
        Qt::Key back;
        Qt::KeyboardModifiers modifiers;
        int months; // the turn of the month wheel (a wheel: December goes on to January)
        int years;
    } wheels[] = {
        {"date_picker_month_wheel", Qt::Key_Down, Qt::Key_Return, Qt::NoModifier, 1, 0},
        {"date_picker_year_wheel", Qt::Key_Up, Qt::Key_Enter, Qt::KeypadModifier, 0, -1},
    };
    for (const auto &c : wheels) {
        SCOPED_TRACE(c.wheel);
        const QDate before = pickedDate();
        QQuickItem *grid = openCalendar();
        ASSERT_NE(grid, nullptr);
        QQuickItem *month = driver.find(QStringLiteral("date_picker_month"));
        ASSERT_TRUE(tabTo(month, 5));
        QTest::keyClick(driver.window, Qt::Key_Return);
        QQuickItem *wheel = driver.waitForItem(QString::fromLatin1(c.wheel));
        ASSERT_NE(wheel, nullptr);
        ASSERT_TRUE(tabTo(wheel, 3));
        const int index = wheel->property("currentIndex").toInt();
        QTest::keyClick(driver.window, c.turn);
        ASSERT_TRUE(waitUntil([&] { return wheel->property("currentIndex").toInt() != index; }));
        QTest::keyClick(driver.window, c.back, c.modifiers);
        ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->hasActiveFocus(); })) << "back on the days";
        EXPECT_EQ(driver.find(QString::fromLatin1(c.wheel)), nullptr);
        // The keyboard's day is the first of the month now shown.
        QTest::keyClick(driver.window, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !popupOpen(QStringLiteral("date_picker_popover")); }));
        EXPECT_EQ(pickedDate(), QDate(before.year() + c.years, (before.month() - 1 + c.months) % 12 + 1, 1));
    }
}

// Tab goes through the project screen in the order it is seen, each stop scrolled into view: the
// bar at the top, the photo strip, the buttons that make issues, then the issues; Shift+Tab goes
// back the same way. On the strip the arrows move through the photographs, and Return opens the
// one shown as a tap does.
TEST_F(DesktopConventions, TabGoesThroughTheProjectScreenInTheOrderItIsSeen)
{
    driver.window->resize(390, 844);
    const QString id = addProject(QStringLiteral("Depot"));
    auto store = AppContainer::shared().projectListDataSource();
    for (int i = 0; i < 2; ++i) {
        QImage photo(480, 360, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 120, 160, 200));
        ASSERT_TRUE(await(store->addIssueWithImage(id, photo)));
    }
    // More issues than the screen holds.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(await(store->createIssue(id, std::nullopt, std::nullopt, std::nullopt)));
    refetch(1);
    QQuickItem *details = openProject(QStringLiteral("Depot"));
    ASSERT_NE(details, nullptr);
    QQuickItem *strip = driver.waitForItem(QStringLiteral("photo_strip"), details);
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(waitUntil([&] { return strip->property("count").toInt() == 2; }));
    QQuickItem *issues = driver.find(QStringLiteral("issue_list"), details);

    QStringList stops{QStringLiteral("navigation_back_button"), QStringLiteral("report_button"),
                      QStringLiteral("edit_project_button"), QStringLiteral("photo_strip")};
    // Camera only where there is a camera.
    if (!driver.find(QStringLiteral("camera_button"), details)->property("unavailable").toBool())
        stops << QStringLiteral("camera_button");
    stops << QStringLiteral("import_button") << QStringLiteral("create_issue_button")
          << QStringLiteral("batch_import_button") << QStringLiteral("issue_list");
    // The innermost of the stops that holds the keyboard.
    const auto stopItem = [&]() -> QQuickItem * {
        for (QQuickItem *item = driver.window->activeFocusItem(); item; item = item->parentItem()) {
            if (stops.contains(item->objectName()))
                return item;
        }
        return nullptr;
    };
    const auto stop = [&] { return stopItem() ? stopItem()->objectName() : QString(); };
    // What the keyboard is on lies within the scrolled screen: for the issues, the marked one.
    const auto inView = [&] {
        QQuickItem *item = stopItem();
        if (item == issues)
            item = issues->property("currentItem").value<QQuickItem *>();
        if (!item || !issues->isAncestorOf(item))
            return item != nullptr;
        return issues->mapRectToScene(issues->boundingRect()).contains(item->mapRectToScene(item->boundingRect()));
    };
    for (int presses = 0; presses < 12 && stop() != stops.constFirst(); ++presses) {
        QTest::keyClick(driver.window, Qt::Key_Tab);
        test::deliverQueuedEvents();
    }
    ASSERT_EQ(stop(), stops.constFirst());
    // Scrolled down to the issues.
    QMetaObject::invokeMethod(issues, "positionViewAtEnd");
    ASSERT_TRUE(test::settle(driver.window));
    ASSERT_FALSE(issues->mapRectToScene(issues->boundingRect()).intersects(strip->mapRectToScene(strip->boundingRect())));
    const auto press = [&](Qt::Key key, const QString &next) {
        QTest::keyClick(driver.window, key);
        EXPECT_TRUE(waitUntil([&] { return stop() == next; }))
            << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab") << " reaches " << next.toStdString() << ", not "
            << stop().toStdString();
        EXPECT_TRUE(waitUntil(inView)) << next.toStdString() << " is in view";
    };
    for (qsizetype i = 1; i < stops.size(); ++i)
        press(Qt::Key_Tab, stops.at(i));
    EXPECT_TRUE(waitUntil([&] { return driver.find(QStringLiteral("issue_row_focus"), details) != nullptr; }))
        << "the first issue is marked";
    EXPECT_EQ(issues->property("currentIndex").toInt(), 0);
    for (qsizetype i = stops.size() - 2; i >= 0; --i)
        press(Qt::Key_Backtab, stops.at(i));
    ASSERT_FALSE(::testing::Test::HasFailure());

    // On the strip: its photograph shown is marked, the arrows move on, Return opens the one shown.
    press(Qt::Key_Tab, stops.at(1));
    press(Qt::Key_Tab, stops.at(2));
    press(Qt::Key_Tab, QStringLiteral("photo_strip"));
    EXPECT_TRUE(waitUntil([&] { return driver.find(QStringLiteral("photo_strip_focus"), strip) != nullptr; }));
    QTest::keyClick(driver.window, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return strip->property("currentIndex").toInt() == 1; }));
    QQuickItem *pages = driver.find(QStringLiteral("photo_strip_pages"), strip);
    ASSERT_TRUE(waitUntil([&] { return qAbs(pages->property("contentX").toReal() - pages->width()) < 1; }));
    shoot(QStringLiteral("keyboard-photo-strip"));
    QTest::keyClick(driver.window, Qt::Key_Return);
    QQuickItem *viewer = driver.waitForPage(QStringLiteral("full_screen_image_viewer"));
    ASSERT_NE(viewer, nullptr) << "Return opened the photograph";
    EXPECT_EQ(driver.evaluate(viewer, QStringLiteral("value.issueTitle")).toString(), QStringLiteral("Issue 2"));
}

// Escape in the search field empties it and brings every project back; the next Escape does
// what it does elsewhere on the list (nothing: it is the first screen).
TEST_F(DesktopConventions, EscapeEmptiesTheSearchFirst)
{
    for (const char *title : {"Alder Court", "Birch House"})
        addProject(QString::fromLatin1(title));
    refetch(2);
    QQuickItem *field = driver.find(QStringLiteral("search_text"), list);
    ASSERT_NE(field, nullptr);
    driver.tap(field);
    typeKeys(QStringLiteral("Ald"));
    ASSERT_TRUE(waitUntil([&] { return driver.findAll(QStringLiteral("project_list_item_title"), list).size() == 1; }));

    QTest::keyClick(driver.window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return field->property("text").toString().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return driver.findAll(QStringLiteral("project_list_item_title"), list).size() == 2; }));
    EXPECT_TRUE(listViewModel->searchQuery().isEmpty());
    EXPECT_TRUE(field->hasActiveFocus()) << "typing goes on in the field";

    QTest::keyClick(driver.window, Qt::Key_Escape);
    test::deliverQueuedEvents();
    EXPECT_EQ(driver.currentPage(), list);
    EXPECT_EQ(driver.findAll(QStringLiteral("project_list_item_title"), list).size(), 2);
}

// A top bar's button shows its whole ring, round its whole label, though it stands at the
// window's edge: Settings and Edit on the list, Save on the form.
TEST_F(DesktopConventions, ATopBarButtonsRingGoesRoundItsLabelWithinTheWindow)
{
    const auto expectWhole = [&](QQuickItem *button) {
        ASSERT_TRUE(tabTo(button));
        QQuickItem *ring = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (ring = ringOn(button)) != nullptr; }));
        ASSERT_TRUE(test::settle(driver.window));
        const auto box = [](const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        const QRectF drawn = box(ring);
        EXPECT_TRUE(QRectF(0, 0, driver.window->width(), driver.window->height()).contains(drawn))
            << button->objectName().toStdString() << " " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x"
            << drawn.height();
        auto *label = button->property("contentItem").value<QQuickItem *>();
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(drawn.contains(box(label))) << button->objectName().toStdString() << " the ring crosses its label";
    };
    QQuickItem *bar = list->property("header").value<QQuickItem *>();
    for (const char *name : {"settings_link", "edit_button"}) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(expectWhole(driver.waitForItem(QString::fromLatin1(name), bar)));
    }

    driver.tap(driver.waitForItem(QStringLiteral("empty_create_project_button"), list));
    QQuickItem *form = driver.waitForPage(QStringLiteral("createOrEditProjectPage"));
    ASSERT_NE(form, nullptr);
    typeKeys(QStringLiteral("Mill"));
    QQuickItem *save = driver.find(QStringLiteral("project_save_btn"), form->property("header").value<QQuickItem *>());
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(expectWhole(save));
    shoot(QStringLiteral("keyboard-save-ring"));
}

// Two of four photographs cannot be read: the project screen says so and names them.
TEST_F(DesktopConventions, ABatchImportNamesThePhotographsItCouldNotImport)
{
    QTemporaryDir folder;
    QStringList files;
    for (const char *name : {"a.jpg", "broken.jpg", "c.jpg", "notes.jpg"}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (QByteArray(name).startsWith('a') || QByteArray(name).startsWith('c')) {
            QImage photo(64, 48, QImage::Format_RGB32);
            photo.fill(Qt::darkCyan);
            file.write(images::encodeJpeg(photo, 0.8));
        } else {
            file.write("not a photograph");
        }
        files.append(path);
    }
    addProject(QStringLiteral("Depot"));
    refetch(1);
    QQuickItem *details = openProject(QStringLiteral("Depot"));
    ASSERT_NE(details, nullptr);
    driver.tap(buttonIn(driver.waitForItem(QStringLiteral("batch_import_button"), details)));
    QObject *dialog = openLibraryDialog(details);
    ASSERT_NE(dialog, nullptr);
    // What the dialog would hand over for the four files.
    QMetaObject::invokeMethod(dialog, "close");
    QList<QUrl> urls;
    for (const QString &file : std::as_const(files))
        urls.append(QUrl::fromLocalFile(file));
    QMetaObject::invokeMethod(details->findChild<QObject *>(QStringLiteral("image_picker_loader")), "load",
                              Q_ARG(QList<QUrl>, urls));

    QQuickItem *message = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        message = driver.find(QStringLiteral("toastMessage"), details);
        return message && !message->property("text").toString().isEmpty();
    }, 30s));
    EXPECT_EQ(message->property("text").toString().toStdString(),
              "2 of 4 photographs could not be imported: broken.jpg, notes.jpg");
    shoot(QStringLiteral("batch-import-names-failures"));
    ASSERT_TRUE(waitUntil([&] { return details->findChild<ProjectDetailsViewModel *>()->issues()->count() == 2; }));
}

} // namespace
} // namespace plumbrook
