// The settings screens in the shipped app, driven by their identifiers: the grouping chosen here
// shows on the project list on return, and a tour through every page, dialog, alert and
// signature tab (PLUMBROOK_SCREENSHOT_DIR keeps what it saw).
#include "AppDriver.h"
#include "Popups.h"

#include "foundation/app/Utility.h"
#include "foundation/repositories/SettingRepository.h"
#include "foundation/store/ProjectListDataSource.h"
#include "foundation/wiring/AppContainer.h"
#include "platform/paths/AppPaths.h"
#include "projects/details/ReportAssembly.h"
#include "settings/SettingViewModel.h"
#include "settings/SignatureCapture.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include "AppQmlModules.h"

namespace plumbrook {
namespace {

using test::await;
using test::waitUntil;
using namespace std::chrono_literals;

// Drives the shipped app through AppDriver. Each test begins on the project list page, kept in
// list.
class SettingsScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts from projectsPage, and the navigation helpers use list's header.
        list = driver.waitForPage(QStringLiteral("projectsPage"));
        ASSERT_NE(list, nullptr);
    }

    // Creates a project through the app container's shared data source and waits for it to
    // succeed.
    void addProject(const QString &title, QDate date)
    {
        CreateProjectInfo info;
        info.title = title;
        info.projectDate = QDateTime(date, QTime(12, 0));
        ASSERT_TRUE(await(AppContainer::shared().projectListDataSource()->createProject(info)).isSuccess());
    }

    // Reads a page's header item through its header property.
    QQuickItem *header(QQuickItem *page) { return page->property("header").value<QQuickItem *>(); }

    // Taps the settings link in the list's header and returns the settings page, or null if it
    // never appears.
    QQuickItem *openSettings()
    {
        driver.tap(driver.waitForItem(QStringLiteral("settings_link"), header(list)));
        return driver.waitForPage(QStringLiteral("settingsPage"));
    }

    // Taps the back button in the page's header and requires that the page named by to comes up.
    void goBack(QQuickItem *page, const QString &to)
    {
        driver.tap(driver.find(QStringLiteral("navigation_back_button"), header(page)));
        ASSERT_NE(driver.waitForPage(to), nullptr);
    }

    // A Popup's visual item is a QQuickPopupItem whose parent is the Popup object, so the name and
    // the opened state are read from that parent.
    bool popupOpened(const QString &name)
    {
        const auto items = test::itemsUnder(driver.window->contentItem());
        return std::any_of(items.begin(), items.end(), [&](QQuickItem *item) {
            return item->inherits("QQuickPopupItem") && item->parent() && item->parent()->objectName() == name
                   && item->parent()->property("opened").toBool();
        });
    }
    // True when no visible popup item has that name, including when no such popup exists at all.
    bool popupGone(const QString &name)
    {
        const auto items = test::itemsUnder(driver.window->contentItem());
        return std::none_of(items.begin(), items.end(), [&](QQuickItem *item) {
            return item->inherits("QQuickPopupItem") && item->parent() && item->parent()->objectName() == name
                   && item->isVisible();
        });
    }

    /** Opens a combo box and taps the option with `text`; unless `taken` is false, waits until it shows it. */
    void choose(QQuickItem *combo, const QString &text, bool taken = true)
    {
        driver.tap(combo);
        QQuickItem *option = nullptr;
        // The option is a visible button with the given text and a nonzero height. Polling
        // succeeds only once the combo's popup reports opened, so the tap does not land while the
        // list is still opening.
        ASSERT_TRUE(waitUntil([&] {
            const auto items = test::itemsUnder(driver.window->contentItem());
            for (QQuickItem *item : items) {
                if (item->inherits("QQuickAbstractButton") && item->isVisible()
                    && item->property("text").toString() == text && item->height() > 0) {
                    option = item;
                    return combo->property("popup").value<QObject *>()->property("opened").toBool();
                }
            }
            return false;
        })) << text.toStdString();
        driver.tap(option);
        // Pass taken as false when the combo is expected to go back, for example when storing
        // fails.
        if (taken) {
            ASSERT_TRUE(waitUntil([&] { return combo->property("currentText").toString() == text; }));
        }
    }

    /** Taps a row, types into its dialog and saves. */
    void editThroughDialog(QQuickItem *row, const QString &dialog, const QString &text, const QString &shot)
    {
        driver.tap(row);
        ASSERT_TRUE(waitUntil([&] { return popupOpened(dialog); })) << dialog.toStdString();
        QQuickItem *field = driver.waitForItem(QStringLiteral("text_input_field"));
        // Selecting all first makes the typed text replace the current value instead of adding to
        // it.
        QMetaObject::invokeMethod(field, "selectAll");
        driver.type(field, text);
        this->shoot(shot);
        driver.tap(driver.find(QStringLiteral("text_input_save")));
        // The dialog must close after Save.
        ASSERT_TRUE(waitUntil([&] { return popupGone(dialog); }));
    }

    /** Scrolls the settings page until `item` is in view. */
    QQuickItem *reveal(QQuickItem *page, QQuickItem *item)
    {
        QQuickItem *scroller = driver.find(QStringLiteral("settings_scroller"), page);
        // Returns the item unchanged when there is no scroller or no item.
        if (!scroller || !item)
            return item;
        // The item's top edge in scroller coordinates, measured from the current scroll position.
        const qreal top = item->mapToItem(scroller, QPointF()).y();
        // The furthest contentY can go. For example, a contentHeight of 1200 and a height of 800
        // give 400, and a short page gives 0.
        const qreal maxY = std::max(0.0, scroller->property("contentHeight").toReal() - scroller->height());
        const qreal current = scroller->property("contentY").toReal();
        // Puts the item a third of the way down the view. For example, current 0, top 900 and
        // height 800 give 633.3, which is clamped to 400.
        scroller->setProperty("contentY", std::clamp(current + top - scroller->height() / 3, 0.0, maxY));
        EXPECT_TRUE(test::settle(driver.window));
        return item;
    }

    /**
     * Taps `row` and expects its sheet to come up on screen and laid out: at the window's bottom,
     * within it, with its title, Cancel, field and Save inside it and the field taking the typing;
     * then cancels it.
     */
    void expectSheetOnScreen(QQuickItem *row, const QString &dialog)
    {
        driver.tap(row);
        QQuickItem *sheet = test::waitForOpenPopup(driver.window, dialog);
        ASSERT_NE(sheet, nullptr) << dialog.toStdString();
        // The window's rectangle in scene coordinates, for the containment checks.
        const QRectF window(0, 0, driver.window->width(), driver.window->height());
        // Their boxes: a text field's boundingRect() is its text's.
        const auto box = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        const QRectF sheetArea = box(sheet);
        EXPECT_TRUE(window.contains(sheetArea)) << dialog.toStdString() << " at y " << sheetArea.y();
        // The sheet sits exactly on the window's bottom edge and is exactly 200 high.
        EXPECT_EQ(sheetArea.bottom(), window.bottom());
        EXPECT_EQ(sheetArea.height(), 200);
        // Each named part must exist, have a nonempty box and lie inside the sheet.
        for (const char *part : {"text_input_title", "text_input_cancel", "text_input_field", "text_input_save"}) {
            QQuickItem *item = driver.find(QString::fromLatin1(part), sheet);
            ASSERT_NE(item, nullptr) << part;
            const QRectF area = box(item);
            EXPECT_FALSE(area.isEmpty()) << part;
            EXPECT_TRUE(sheetArea.contains(area)) << part;
        }
        // The field must take active focus so typing goes to it without a tap.
        EXPECT_TRUE(waitUntil([&] { return driver.find(QStringLiteral("text_input_field"), sheet)->hasActiveFocus(); }));
        shoot(dialog);
        driver.tap(driver.find(QStringLiteral("text_input_cancel"), sheet));
        // The sheet must close on Cancel before the next opening.
        ASSERT_TRUE(waitUntil([&] { return popupGone(dialog); }));
    }

    /** Whether the keyboard is on `item` as Tab puts it there (a control shows it has it). */
    bool reached(const QQuickItem *item) const
    {
        // Controls report visualFocus only when focus came by keyboard. Items without that
        // property count by active focus alone.
        const QVariant visualFocus = item->property("visualFocus");
        return driver.window->activeFocusItem() == item && (!visualFocus.isValid() || visualFocus.toBool());
    }

    /** Presses Tab until the keyboard is on `item`; false after `most` presses. */
    bool tabTo(const QQuickItem *item, int most = 40)
    {
        // Stops as soon as the item is reached, so it never overshoots. It presses at most most
        // times.
        for (int presses = 0; presses < most && !reached(item); ++presses)
            QTest::keyClick(driver.window, Qt::Key_Tab);
        return reached(item);
    }

    /**
     * Expects the keyboard's ring on `button` once the screen has caught up: shown round what the
     * button draws, and whole, cut neither by the window's edge nor by a clipping item above it.
     */
    void expectRingInView(QQuickItem *button, const QString &shot)
    {
        QQuickItem *ring = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Reset on each poll so a ring that was hidden since the last poll is not kept.
            ring = nullptr;
            for (QQuickItem *child : button->childItems()) {
                if (child->objectName() == QLatin1String("focus_ring") && child->isVisible())
                    ring = child;
            }
            return ring != nullptr;
        })) << "no ring on " << button->objectName().toStdString();
        // Lets the screen settle before measuring, so positions are final.
        ASSERT_TRUE(test::settle(driver.window));
        const auto box = [](const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        const QRectF drawn = box(ring);
        auto *background = button->property("background").value<QQuickItem *>();
        // The ring must enclose what the button draws: its background if it has one, otherwise the
        // button itself.
        EXPECT_TRUE(drawn.contains(box(background ? background : button))) << "round the button";
        EXPECT_TRUE(QRectF(0, 0, driver.window->width(), driver.window->height()).contains(drawn))
            << "within the window: " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
        // Walks up every ancestor. Any ancestor that clips must contain the whole ring, or part of
        // the ring would not show.
        for (const QQuickItem *above = button->parentItem(); above; above = above->parentItem()) {
            if (above->clip()) {
                EXPECT_TRUE(box(above).contains(drawn)) << "cut by " << above->objectName().toStdString() << " ("
                                                        << above->metaObject()->className() << ")";
            }
        }
        shoot(shot);
    }

    QString value(QQuickItem *row)
    {
        QQuickItem *label = driver.find(QStringLiteral("setting_row_value"), row);
        // Returns an empty string when the row has no value label.
        return label ? label->property("text").toString() : QString();
    }

    void shoot(const QString &name) { test::saveScreenshot(driver.window, name); }

    // A new driver for each test, built before list is filled in by SetUp.
    test::AppDriver driver;
    QQuickItem *list = nullptr;
};

TEST_F(SettingsScreens, GroupingByMonthShowsOnTheProjectListOnReturn)
{
    // Two projects, in March and in January 2024.
    addProject(QStringLiteral("Depot"), QDate(2024, 3, 5));
    addProject(QStringLiteral("Yard"), QDate(2024, 1, 9));
    auto *listModel = list->property("viewModel").value<QObject *>();
    // Refreshes the list's view model so the new projects appear.
    QMetaObject::invokeMethod(listModel, "refresh");
    ASSERT_TRUE(waitUntil([&] { return driver.findAll(QStringLiteral("project_list_item_title"), list).size() == 2; }));
    // No section headers while grouping is None, the default.
    EXPECT_TRUE(driver.texts(QStringLiteral("project_section_header"), list).isEmpty());

    QQuickItem *settings = openSettings();
    ASSERT_NE(settings, nullptr);
    choose(driver.waitForItem(QStringLiteral("group_picker"), settings), QStringLiteral("Month"));
    // choose has already waited for the combo to show Month, so the stored record is checked at
    // once.
    EXPECT_EQ(AppContainer::shared().settingsRepository()->getAppSettings()->projectGroupBy, ProjectGroupBy::month);
    goBack(settings, QStringLiteral("projectsPage"));
    // Grouped by created date, both projects fall in the month they were made, so there is one
    // header counting 2.
    ASSERT_TRUE(waitUntil([&] { return driver.texts(QStringLiteral("project_section_header"), list).size() == 1; }));
    EXPECT_TRUE(driver.texts(QStringLiteral("project_section_header"), list).constFirst().endsWith(QStringLiteral(" - 2 Projects")));
    shoot(QStringLiteral("list-grouped-by-month-created"));

    // By the project date, the two months apart.
    settings = openSettings();
    choose(driver.waitForItem(QStringLiteral("sort_picker"), settings), QStringLiteral("Project Date"));
    goBack(settings, QStringLiteral("projectsPage"));
    // By project date there is one header per month, with March before January.
    const QStringList expected{QStringLiteral("March 2024 - 1 Projects"), QStringLiteral("January 2024 - 1 Projects")};
    ASSERT_TRUE(waitUntil([&] { return driver.texts(QStringLiteral("project_section_header"), list) == expected; }))
        << driver.texts(QStringLiteral("project_section_header"), list).join(u'|').toStdString();
    shoot(QStringLiteral("list-grouped-by-month-project-date"));
}

TEST_F(SettingsScreens, EveryPageDialogAndSignatureTab)
{
    // Collects warnings during the tour, checked at the end.
    test::LogCapture log;
    QQuickItem *settings = openSettings();
    ASSERT_NE(settings, nullptr);
    // The page exposes its view model, used to check stored values directly.
    auto *viewModel = settings->property("viewModel").value<SettingViewModel *>();
    ASSERT_NE(viewModel, nullptr);
    // The defaults before any edit: no company info and the default issue words.
    EXPECT_EQ(value(driver.find(QStringLiteral("company_details_row"), settings)), QStringLiteral("No info set"));
    EXPECT_EQ(value(driver.find(QStringLiteral("issue_identifiers_row"), settings)),
              QStringLiteral("1 Issue, 10 Issues, 10 Issues Identified"));
    EXPECT_NE(driver.find(QStringLiteral("signature_placeholder"), settings), nullptr);
    // No delete button while there is no signature.
    EXPECT_EQ(driver.find(QStringLiteral("delete_signature_button"), settings), nullptr);
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("delete_signature_alert")); }));
    shoot(QStringLiteral("settings"));

    // The report words edited on this screen.
    editThroughDialog(driver.find(QStringLiteral("prepared_for_row"), settings), QStringLiteral("prepared_for_dialog"),
                      QStringLiteral("Client"), QStringLiteral("settings-prepared-for-dialog"));
    EXPECT_EQ(value(driver.find(QStringLiteral("prepared_for_row"), settings)), QStringLiteral("Client"));
    editThroughDialog(driver.find(QStringLiteral("assigned_to_row"), settings), QStringLiteral("assigned_to_dialog"),
                      QStringLiteral("Owner"), QStringLiteral("settings-assigned-to-dialog"));
    EXPECT_EQ(viewModel->settings().identifiers.assignedToLabel, QStringLiteral("Owner"));

    // Picture size and template.
    driver.tap(reveal(settings, driver.find(QStringLiteral("report_size_Large"), settings)));
    // Tapping Large sets the size to 300 and stores it.
    ASSERT_TRUE(waitUntil([&] { return viewModel->outputImageSize() == 300; }));
    EXPECT_EQ(AppContainer::shared().settingsRepository()->getAppSettings()->report.imageSize, 300);
    QQuickItem *templates = driver.find(QStringLiteral("template_picker"), settings);
    EXPECT_EQ(templates->property("currentText").toString(), QStringLiteral("Modern"));
    driver.tap(templates);
    QObject *templateList = templates->property("popup").value<QObject *>();
    ASSERT_TRUE(waitUntil([&] { return templateList->property("opened").toBool(); }));
    shoot(QStringLiteral("settings-template-picker"));
    // Escape closes the list without choosing anything.
    QTest::keyClick(driver.window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !templateList->property("visible").toBool(); }));

    // Company details: names through their dialogs, the logo, its delete alert.
    driver.tap(reveal(settings, driver.find(QStringLiteral("company_details_row"), settings)));
    QQuickItem *company = driver.waitForPage(QStringLiteral("companyDetailsPage"));
    ASSERT_NE(company, nullptr);
    // An unset name shows "Click to set", and an empty logo shows the placeholder with no delete
    // button.
    EXPECT_EQ(value(driver.find(QStringLiteral("company_name_row"), company)), QStringLiteral("Click to set"));
    EXPECT_NE(driver.find(QStringLiteral("logo_placeholder"), company), nullptr);
    EXPECT_EQ(driver.find(QStringLiteral("delete_logo_button"), company), nullptr);
    shoot(QStringLiteral("company-details"));
    editThroughDialog(driver.find(QStringLiteral("company_name_row"), company), QStringLiteral("company_name_dialog"),
                      QStringLiteral("Tarn and Wick"), QStringLiteral("company-details-name-dialog"));
    EXPECT_EQ(value(driver.find(QStringLiteral("company_name_row"), company)), QStringLiteral("Tarn and Wick"));
    editThroughDialog(driver.find(QStringLiteral("auditor_name_row"), company), QStringLiteral("auditor_name_dialog"),
                      QStringLiteral("Jo Marsh"), QStringLiteral("company-details-auditor-dialog"));

    // A 320x160 blue picture with an orange square. It is saved through the view model, bypassing
    // a file picker.
    QImage logo(320, 160, QImage::Format_ARGB32);
    logo.fill(QColor(0x1F, 0x6F, 0xD1));
    QPainter(&logo).fillRect(QRect(20, 20, 120, 120), QColor(0xF5, 0xA6, 0x23));
    viewModel->saveCompanyLogo(PickedImages({logo}, 0));
    QQuickItem *logoImage = nullptr;
    // Waits until the logo Image exists and reports status 1, Ready in QtQuick's Image.Status.
    ASSERT_TRUE(waitUntil([&] {
        logoImage = driver.find(QStringLiteral("logo_image"), company);
        return logoImage && logoImage->property("status").toInt() == 1;
    }));
    EXPECT_NE(driver.find(QStringLiteral("delete_logo_button"), company), nullptr);
    shoot(QStringLiteral("company-details-logo"));
    driver.tap(driver.find(QStringLiteral("delete_logo_button"), company));
    // The delete button only opens an alert, and the alert's cancel keeps the logo.
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("delete_logo_alert")); }));
    shoot(QStringLiteral("company-details-delete-logo-alert"));
    driver.tap(driver.waitForItem(QStringLiteral("confirm_delete_cancel")));
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("delete_logo_alert")); }));
    EXPECT_TRUE(viewModel->companyLogoUrl().has_value()) << "cancel keeps the logo";
    // The summary row shows the name, the auditor and the logo marker on three lines.
    goBack(company, QStringLiteral("settingsPage"));
    EXPECT_EQ(value(driver.find(QStringLiteral("company_details_row"), settings)),
              QStringLiteral("Tarn and Wick\nJo Marsh\n[Company Logo]"));

    // Issue identifiers.
    driver.tap(reveal(settings, driver.find(QStringLiteral("issue_identifiers_row"), settings)));
    // The issue identifiers page, pushed from its row.
    QQuickItem *identifiers = driver.waitForPage(QStringLiteral("identifierSettingsPage"));
    ASSERT_NE(identifiers, nullptr);
    shoot(QStringLiteral("issue-identifiers"));
    editThroughDialog(driver.find(QStringLiteral("issue_word_row"), identifiers), QStringLiteral("issue_word_dialog"),
                      QStringLiteral("Snag"), QStringLiteral("issue-identifiers-issue-dialog"));
    editThroughDialog(driver.find(QStringLiteral("issues_word_row"), identifiers), QStringLiteral("issues_word_dialog"),
                      QStringLiteral("Snags"), QStringLiteral("issue-identifiers-issues-dialog"));
    // The third word is opened, typed into and cancelled, to check the dialog's title and that
    // cancelling discards the text.
    driver.tap(driver.find(QStringLiteral("identified_word_row"), identifiers));
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("identified_word_dialog")); }));
    EXPECT_EQ(driver.find(QStringLiteral("text_input_title"))->property("text").toString(), QStringLiteral("Set Pdf Specifier"));
    QQuickItem *field = driver.find(QStringLiteral("text_input_field"));
    QMetaObject::invokeMethod(field, "selectAll");
    driver.type(field, QStringLiteral("found"));
    shoot(QStringLiteral("issue-identifiers-identified-dialog"));
    driver.tap(driver.find(QStringLiteral("text_input_cancel")));
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("identified_word_dialog")); }));
    EXPECT_EQ(value(driver.find(QStringLiteral("identified_word_row"), identifiers)), QStringLiteral("Identified"))
        << "cancel changes nothing";
    // Only Snag and Snags were saved, so "Identified" stays.
    goBack(identifiers, QStringLiteral("settingsPage"));
    EXPECT_EQ(value(driver.find(QStringLiteral("issue_identifiers_row"), settings)),
              QStringLiteral("1 Snag, 10 Snags, 10 Snags Identified"));

    // The signature sheet's three tabs; the typed one is saved.
    driver.tap(reveal(settings, driver.find(QStringLiteral("signature_placeholder"), settings)));
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("signature_capture_sheet")); }));
    QQuickItem *pad = driver.waitForItem(QStringLiteral("signature_pad"));
    // The stroke starts 30 px in, at the pad's vertical middle.
    const QPointF origin = pad->mapToScene(QPointF(30, pad->height() / 2));
    QTest::mousePress(driver.window, Qt::LeftButton, {}, origin.toPoint());
    // 24 moves 10 px apart on a wave of amplitude 30, with the button held throughout, make one
    // continuous stroke.
    for (int step = 1; step <= 24; ++step) {
        const QPointF at = origin + QPointF(step * 10, 30 * std::sin(step / 2.0));
        QTest::mouseMove(driver.window, at.toPoint());
    }
    QTest::mouseRelease(driver.window, Qt::LeftButton, {}, (origin + QPointF(240, 0)).toPoint());
    auto *capture = driver.window->findChild<SignatureCapture *>(QStringLiteral("signature_capture"));
    ASSERT_NE(capture, nullptr);
    // A single press and release gives exactly one stroke, and Save is enabled.
    EXPECT_EQ(capture->strokeCount(), 1);
    EXPECT_TRUE(driver.find(QStringLiteral("signature_save"))->isEnabled());
    shoot(QStringLiteral("signature-draw"));

    driver.tap(driver.find(QStringLiteral("signature_tab_image")));
    // A 600x240 off-white paper with a dark line and an ellipse, set as the picked picture without
    // a dialog.
    QImage paper(600, 240, QImage::Format_RGB32);
    paper.fill(QColor(245, 244, 240));
    {
        QPainter painter(&paper);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(20, 30, 110), 6));
        painter.drawLine(60, 150, 540, 110);
        painter.drawEllipse(QPoint(200, 120), 60, 40);
    }
    capture->setPicture(PickedImages({paper}, 0));
    ASSERT_TRUE(waitUntil([&] { return capture->hasPicture(); }));
    shoot(QStringLiteral("signature-image"));

    driver.tap(driver.find(QStringLiteral("signature_tab_type")));
    // The typed name is what the save below stores.
    driver.type(driver.waitForItem(QStringLiteral("signature_name_field")), QStringLiteral("Jo Marsh"));
    ASSERT_TRUE(waitUntil([&] { return capture->typedName() == QStringLiteral("Jo Marsh"); }));
    shoot(QStringLiteral("signature-type"));
    driver.tap(driver.find(QStringLiteral("signature_save")));
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("signature_capture_sheet")); }));
    QQuickItem *signature = nullptr;
    // Waits for the saved signature's Image to be Ready (status 1).
    ASSERT_TRUE(waitUntil([&] {
        signature = driver.find(QStringLiteral("signature_image"), settings);
        return signature && signature->property("status").toInt() == 1;
    }));
    // The whole signature shows inside the box, its ends clear of the box's edges.
    QQuickItem *box = driver.find(QStringLiteral("signature_box"), settings);
    ASSERT_NE(box, nullptr);
    // The box's rectangle in scene coordinates.
    const QRectF boxRect(box->mapToScene(QPointF()), box->size());
    const qreal paintedWidth = signature->property("paintedWidth").toReal();
    // The painted width is centred in the Image, so the drawn ends are the centre plus or minus
    // half of it.
    const QPointF centre = signature->mapToScene(QPointF(signature->width() / 2, signature->height() / 2));
    EXPECT_GT(paintedWidth, 100);
    // Both ends stay at least 8 px inside the box's edges, and the signature is more than 100 px
    // wide.
    EXPECT_GE(centre.x() - paintedWidth / 2, boxRect.left() + 8);
    EXPECT_LE(centre.x() + paintedWidth / 2, boxRect.right() - 8);
    EXPECT_NE(driver.find(QStringLiteral("delete_signature_button"), settings), nullptr);
    EXPECT_NE(driver.find(QStringLiteral("edit_signature_button"), settings), nullptr);
    EXPECT_EQ(AppContainer::shared().settingsRepository()->getAppSettings()->companyInfo.signatureImagePath,
              QStringLiteral("user_signature.png"));
    // Scrolls the box into view for the screenshot.
    reveal(settings, driver.find(QStringLiteral("signature_box"), settings));
    shoot(QStringLiteral("settings-with-signature"));

    // A report made now carries the company, the logo and the signature, readable by content.
    const ReportDataModel report =
        assembleReportData(std::nullopt, *AppContainer::shared().settingsRepository()->getAppSettings(),
                           AppContainer::shared().fileUtility());
    // No project is given, so there are no issues. The summary uses the word Snag and the default
    // "Identified", because the found edit was cancelled.
    EXPECT_EQ(report.companyName, QStringLiteral("Tarn and Wick"));
    EXPECT_EQ(report.preparedForLabel, QStringLiteral("Client"));
    EXPECT_EQ(report.issueSummary, QStringLiteral("0 Snag Identified"));
    // The logo and signature files must both be present and decodable by their content.
    for (const std::optional<QUrl> &file : {report.companyLogo, report.userSignature}) {
        ASSERT_TRUE(file.has_value());
        QImageReader reader(file->toLocalFile());
        reader.setDecideFormatFromContent(true);
        EXPECT_FALSE(reader.read().isNull()) << file->toString().toStdString();
    }

    driver.tap(driver.find(QStringLiteral("delete_signature_button"), settings));
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("delete_signature_alert")); }));
    shoot(QStringLiteral("settings-delete-signature-alert"));
    // Confirming deletes the signature, so the placeholder comes back and the delete button goes
    // away.
    driver.tap(driver.waitForItem(QStringLiteral("confirm_delete_delete")));
    ASSERT_TRUE(waitUntil([&] { return driver.find(QStringLiteral("signature_placeholder"), settings) != nullptr; }));
    EXPECT_EQ(driver.find(QStringLiteral("delete_signature_button"), settings), nullptr);
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("delete_signature_alert")); }));

    // Export Import.
    driver.tap(reveal(settings, driver.find(QStringLiteral("export_import_row"), settings)));
    // The export and import page only opens and returns here.
    QQuickItem *exportImport = driver.waitForPage(QStringLiteral("exportImportPage"));
    ASSERT_NE(exportImport, nullptr);
    shoot(QStringLiteral("export-import"));
    goBack(exportImport, QStringLiteral("settingsPage"));
    // The whole tour must log no warnings. On failure the message lists them.
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join(u'\n').toStdString();
}

// Each text sheet, opened a second time after it closed, comes up on screen as the first time.
TEST_F(SettingsScreens, EachTextSheetShowsOnScreenEachTimeItOpens)
{
    QQuickItem *settings = openSettings();
    ASSERT_NE(settings, nullptr);
    struct Case
    {
        // The page name waited for after tapping that row.
        const char *page; // pushed from the settings screen through this row; none for the screen itself
        const char *pageName;
        const char *row;
        const char *dialog;
    };
    // Each text sheet, with the page it lives on.
    const Case cases[] = {
        {nullptr, nullptr, "prepared_for_row", "prepared_for_dialog"},
        {nullptr, nullptr, "assigned_to_row", "assigned_to_dialog"},
        {"company_details_row", "companyDetailsPage", "company_name_row", "company_name_dialog"},
        {"company_details_row", "companyDetailsPage", "auditor_name_row", "auditor_name_dialog"},
        {"issue_identifiers_row", "identifierSettingsPage", "issue_word_row", "issue_word_dialog"},
        {"issue_identifiers_row", "identifierSettingsPage", "issues_word_row", "issues_word_dialog"},
        {"issue_identifiers_row", "identifierSettingsPage", "identified_word_row", "identified_word_dialog"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        QQuickItem *page = settings;
        if (c.page) {
            // Scrolls to and taps the row that pushes the case's page.
            driver.tap(reveal(settings, driver.find(QString::fromLatin1(c.page), settings)));
            page = driver.waitForPage(QString::fromLatin1(c.pageName));
            ASSERT_NE(page, nullptr);
        }
        QQuickItem *row = driver.find(QString::fromLatin1(c.row), page);
        ASSERT_NE(row, nullptr);
        // Each sheet opens twice, so a second opening must lay out the same as the first.
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening);
            // Stops this case if the helper hit a fatal failure, instead of carrying on with a
            // sheet left open.
            ASSERT_NO_FATAL_FAILURE(expectSheetOnScreen(row, QString::fromLatin1(c.dialog)));
        }
        // Returns to the settings page so the next case starts there.
        if (c.page)
            goBack(page, QStringLiteral("settingsPage"));
    }
}

// From the project list into the settings with the keyboard alone: each button Tab reaches
// shows its ring whole and in view (the top bar's Settings, the picture sizes, the empty
// signature box, the logo's button); Return and Enter choose a picture size, Return opens the
// signature sheet.
TEST_F(SettingsScreens, TheKeyboardReachesThePictureSizesAndTheSignatureWithTheirRingsWhole)
{
    QQuickItem *link = driver.waitForItem(QStringLiteral("settings_link"), header(list));
    ASSERT_NE(link, nullptr);
    // The keyboard alone reaches the settings link in the list's header.
    ASSERT_TRUE(tabTo(link));
    ASSERT_NO_FATAL_FAILURE(expectRingInView(link, QStringLiteral("keyboard-settings-link")));
    // Return activates the link.
    QTest::keyClick(driver.window, Qt::Key_Return);
    QQuickItem *settings = driver.waitForPage(QStringLiteral("settingsPage"));
    ASSERT_NE(settings, nullptr);
    auto *viewModel = settings->property("viewModel").value<SettingViewModel *>();

    struct Case
    {
        const char *segment;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int size;
    };
    // Return and keypad Enter both choose a segment. Enter is sent with KeypadModifier, as a
    // keypad key is.
    const Case cases[] = {
        {"report_size_Small", Qt::Key_Return, Qt::NoModifier, 100},
        {"report_size_Large", Qt::Key_Enter, Qt::KeypadModifier, 300},
        // The chosen one, pressed again, stays chosen.
        {"report_size_Large", Qt::Key_Return, Qt::NoModifier, 300},
        {"report_size_Medium", Qt::Key_Return, Qt::NoModifier, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.segment);
        QQuickItem *segment = driver.find(QString::fromLatin1(c.segment), settings);
        ASSERT_NE(segment, nullptr);
        ASSERT_TRUE(tabTo(segment));
        ASSERT_NO_FATAL_FAILURE(expectRingInView(segment, QStringLiteral("keyboard-") + QString::fromLatin1(c.segment)));
        // Sends the case's key with its modifiers.
        QTest::keyClick(driver.window, c.key, c.modifiers);
        EXPECT_TRUE(waitUntil([&] { return viewModel->outputImageSize() == c.size; }));
        // The segment itself shows it is chosen.
        EXPECT_TRUE(waitUntil([&] { return segment->property("chosen").toBool(); }));
    }
    // The last case, Medium, leaves 200 stored.
    EXPECT_EQ(AppContainer::shared().settingsRepository()->getAppSettings()->report.imageSize, 200);

    QQuickItem *signature = driver.find(QStringLiteral("signature_placeholder"), settings);
    ASSERT_NE(signature, nullptr);
    // With no signature, the placeholder is a focusable button.
    ASSERT_TRUE(tabTo(signature)) << "the empty signature box takes the keyboard";
    ASSERT_NO_FATAL_FAILURE(expectRingInView(signature, QStringLiteral("keyboard-signature-box")));
    QTest::keyClick(driver.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("signature_capture_sheet")); }));
    QTest::keyClick(driver.window, Qt::Key_Escape);
    // Escape must close the sheet.
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("signature_capture_sheet")); })) << "Escape closes it";
    // Focus goes back to the box that opened the sheet.
    EXPECT_TRUE(waitUntil([&] { return reached(signature); })) << "the keyboard is back on the box";

    QQuickItem *company = driver.find(QStringLiteral("company_details_row"), settings);
    ASSERT_TRUE(tabTo(company));
    // Return opens the company details page.
    QTest::keyClick(driver.window, Qt::Key_Return);
    QQuickItem *companyPage = driver.waitForPage(QStringLiteral("companyDetailsPage"));
    ASSERT_NE(companyPage, nullptr);
    QQuickItem *pickLogo = driver.find(QStringLiteral("pick_logo_button"), companyPage);
    ASSERT_NE(pickLogo, nullptr);
    // Tab reaches the logo button on the company page too.
    ASSERT_TRUE(tabTo(pickLogo));
    ASSERT_NO_FATAL_FAILURE(expectRingInView(pickLogo, QStringLiteral("keyboard-logo-button")));
}

TEST_F(SettingsScreens, AnEmptyNameFieldRemovesTheNameAndCancelKeepsIt)
{
    QQuickItem *settings = openSettings();
    ASSERT_NE(settings, nullptr);
    auto *viewModel = settings->property("viewModel").value<SettingViewModel *>();
    // The name is set through the view model, so the dialog opens prefilled.
    viewModel->saveCompanyName(QStringLiteral("Acme"));
    driver.tap(driver.find(QStringLiteral("company_details_row"), settings));
    QQuickItem *company = driver.waitForPage(QStringLiteral("companyDetailsPage"));
    ASSERT_NE(company, nullptr);
    QQuickItem *row = driver.find(QStringLiteral("company_name_row"), company);

    // Cancel: the name stays.
    driver.tap(row);
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("company_name_dialog")); }));
    // The dialog opens holding the stored name.
    EXPECT_EQ(driver.find(QStringLiteral("text_input_field"))->property("text").toString(), QStringLiteral("Acme"));
    driver.tap(driver.find(QStringLiteral("text_input_cancel")));
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("company_name_dialog")); }));
    EXPECT_EQ(value(row), QStringLiteral("Acme"));

    // Save on an empty field: the name is removed.
    driver.tap(row);
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("company_name_dialog")); }));
    QQuickItem *field = driver.find(QStringLiteral("text_input_field"));
    // Clearing the field and saving stores no name rather than an empty one.
    QMetaObject::invokeMethod(field, "clear");
    driver.tap(driver.find(QStringLiteral("text_input_save")));
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("company_name_dialog")); }));
    EXPECT_EQ(value(row), QStringLiteral("Click to set"));
    // The stored name is removed, not set to an empty string.
    EXPECT_EQ(AppContainer::shared().settingsRepository()->getAppSettings()->companyInfo.companyName, std::nullopt);
    goBack(company, QStringLiteral("settingsPage"));
    // With no name, auditor or logo, the summary row falls back to "No info set".
    EXPECT_EQ(value(driver.find(QStringLiteral("company_details_row"), settings)), QStringLiteral("No info set"));
}

TEST_F(SettingsScreens, WhatCannotBeDoneIsSaidAndTheScreensShowWhatIsStored)
{
    QQuickItem *settings = openSettings();
    ASSERT_NE(settings, nullptr);
    // Polls for the text of the toast message inside the page's settings_toast overlay.
    const auto toastOn = [&](QQuickItem *page, const QString &text) {
        return waitUntil([&] {
            QQuickItem *overlay = driver.find(QStringLiteral("settings_toast"), page);
            QQuickItem *message = overlay ? driver.find(QStringLiteral("toastMessage"), overlay) : nullptr;
            return message && message->property("text").toString() == text;
        });
    };

    // No mail app (as offscreen): the address is shown instead.
    driver.tap(driver.find(QStringLiteral("contact_us_row"), settings));
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("contact_notice")); }));
    // With no mail app, the notice shows the feedback address and the no-mail message from
    // Utility.
    EXPECT_EQ(driver.find(QStringLiteral("notice_location"))->property("text").toString(), Utility::feedbackAddressText());
    EXPECT_EQ(driver.find(QStringLiteral("notice_message"))->property("text").toString(), Utility::noMailAppMessage());
    shoot(QStringLiteral("settings-contact-notice"));
    driver.tap(driver.find(QStringLiteral("notice_ok")));
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("contact_notice")); }));

    // A full disk: the preferences file cannot be replaced. Nothing the user picks is taken.
    const QString preferences = AppPaths::keyValueFile();
    const QString aside = preferences + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(preferences, aside));
    // A directory at the file's path makes writing the preferences file fail.
    ASSERT_TRUE(QDir().mkdir(preferences));
    // taken is false because the combo is expected to fall back to None instead of showing Month.
    choose(driver.find(QStringLiteral("group_picker"), settings), QStringLiteral("Month"), false);
    EXPECT_TRUE(toastOn(settings, QStringLiteral("Unable to save settings")));
    QQuickItem *grouping = driver.find(QStringLiteral("group_picker"), settings);
    // The picker goes back to the stored grouping.
    EXPECT_TRUE(waitUntil([&] { return grouping->property("currentText").toString() == QStringLiteral("None"); }));
    shoot(QStringLiteral("settings-unable-to-save"));
    driver.tap(reveal(settings, driver.find(QStringLiteral("report_size_Large"), settings)));
    // Tapping Large is refused: Medium stays chosen and Large is not.
    EXPECT_TRUE(waitUntil([&] {
        return driver.find(QStringLiteral("report_size_Medium"), settings)->property("chosen").toBool()
               && !driver.find(QStringLiteral("report_size_Large"), settings)->property("chosen").toBool();
    }));
    // Restores the file before reading the stored record.
    ASSERT_TRUE(QDir().rmdir(preferences));
    ASSERT_TRUE(QFile::rename(aside, preferences));
    // Nothing that was picked while the disk was full was stored.
    const AppSettings stored = AppContainer::shared().settingsRepository()->getAppSettings().value_or(AppSettings());
    EXPECT_EQ(stored.projectGroupBy, ProjectGroupBy::none);
    EXPECT_EQ(stored.report.imageSize, 200);

    // A picked file that is not a picture.
    driver.tap(reveal(settings, driver.find(QStringLiteral("company_details_row"), settings)));
    QQuickItem *company = driver.waitForPage(QStringLiteral("companyDetailsPage"));
    ASSERT_NE(company, nullptr);
    // The logo picker is found by its object name. Its imagePicked signal is invoked directly with
    // a pick that holds no image.
    QObject *picker = company->findChild<QObject *>(QStringLiteral("logo_picker"));
    ASSERT_NE(picker, nullptr);
    QMetaObject::invokeMethod(picker, "imagePicked", Q_ARG(QVariant, QVariant::fromValue(PickedImages({}, 1))));
    EXPECT_TRUE(toastOn(company, QStringLiteral("Unable to read image")));
    // The placeholder stays, so no logo was taken.
    EXPECT_NE(driver.find(QStringLiteral("logo_placeholder"), company), nullptr);
    shoot(QStringLiteral("company-details-not-a-picture"));

    // Again, once that toast has gone: the same words are said again.
    auto *viewModel = settings->property("viewModel").value<SettingViewModel *>();
    // Waits until the view model's toast has gone by itself, so the next check sees a new toast
    // and not the old one still showing.
    ASSERT_TRUE(waitUntil([&] { return !viewModel->toastMessage().has_value(); }));
    QMetaObject::invokeMethod(picker, "imagePicked", Q_ARG(QVariant, QVariant::fromValue(PickedImages({}, 1))));
    EXPECT_TRUE(toastOn(company, QStringLiteral("Unable to read image")));
}

TEST_F(SettingsScreens, CancellingTheSignatureSheetKeepsNoSignatureAndTheNextOneStartsEmpty)
{
    QQuickItem *settings = openSettings();
    ASSERT_NE(settings, nullptr);
    driver.tap(reveal(settings, driver.find(QStringLiteral("signature_placeholder"), settings)));
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("signature_capture_sheet")); }));
    driver.tap(driver.find(QStringLiteral("signature_tab_type")));
    driver.type(driver.waitForItem(QStringLiteral("signature_name_field")), QStringLiteral("Jo Marsh"));
    auto *capture = driver.window->findChild<SignatureCapture *>(QStringLiteral("signature_capture"));
    ASSERT_NE(capture, nullptr);
    // Typing a name is enough to allow saving.
    ASSERT_TRUE(waitUntil([&] { return capture->canSave(); }));

    driver.tap(driver.find(QStringLiteral("signature_cancel")));
    ASSERT_TRUE(waitUntil([&] { return popupGone(QStringLiteral("signature_capture_sheet")); }));
    // Cancelling closes the edit view and stores no signature.
    EXPECT_FALSE(settings->property("showSignatureEditView").toBool());
    EXPECT_NE(driver.find(QStringLiteral("signature_placeholder"), settings), nullptr);
    EXPECT_EQ(AppContainer::shared().settingsRepository()->getAppSettings()->companyInfo.signatureImagePath,
              std::nullopt);

    driver.tap(reveal(settings, driver.find(QStringLiteral("signature_placeholder"), settings)));
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("signature_capture_sheet")); }));
    // The capture is looked up again instead of reusing the earlier pointer.
    capture = driver.window->findChild<SignatureCapture *>(QStringLiteral("signature_capture"));
    ASSERT_NE(capture, nullptr);
    // The new sheet starts with no typed name and cannot be saved.
    EXPECT_TRUE(capture->typedName().isEmpty());
    EXPECT_FALSE(capture->canSave());
}

} // namespace
} // namespace plumbrook
