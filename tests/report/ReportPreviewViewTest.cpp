/*
 * Drives the report preview screen through a small QML window that pushes ReportPreviewView onto a
 * StackView with a record and pops it again. It then finds what the screen shows by walking the
 * item tree for objectNames. The tests write their own photographs into the Documents images
 * folder and build ReportDataModel records around them. They wait with test::waitUntil for the
 * progress label, the PDF pages and toasts. They cover the progress-then-pages sequence, printing
 * the same project's file again with other content, a first report in a process of its own, and
 * the messages for copies that cannot be saved.
 */
#include "Popups.h"
#include "ReportFixture.h"
#include "TestSupport.h"
#include "WebEngineSupport.h"

#include "foundation/files/FileUtility.h"
#include "platform/paths/AppPaths.h"
#include "report/ReportPreviewViewModel.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "AppQmlModules.h"

namespace plumbrook {
namespace {

using namespace std::chrono_literals;

// The window's show function pushes a ReportPreviewView with reportData set to the given record,
// and leave pops it; tests call both by name through QMetaObject::invokeMethod, so renaming them
// here breaks every test.
constexpr char scene[] = R"(
import QtQuick
import QtQuick.Controls
import Plumbrook.Report

ApplicationWindow {
    width: 390
    height: 844
    visible: true
    font.capitalization: Font.MixedCase

    function show(record) { stack.push(reportPage, { reportData: record }) }
    function leave() { stack.pop() }

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: Page {}
    }
    Component {
        id: reportPage
        ReportPreviewView {}
    }
}
)";

// Returns the first item under the content item with this objectName, visible or not, in the order
// test::itemsUnder yields them, or null when none has it.
QQuickItem *findItem(QQuickWindow *window, const QString &name)
{
    for (QQuickItem *item : test::itemsUnder(window->contentItem())) {
        if (item->objectName() == name)
            return item;
    }
    return nullptr;
}

// Unlike findItem this counts only visible items, so pages the view has hidden do not count; 0
// means none is shown.
int countItems(QQuickWindow *window, const QString &name)
{
    int count = 0;
    for (QQuickItem *item : test::itemsUnder(window->contentItem()))
        count += item->objectName() == name && item->isVisible() ? 1 : 0;
    return count;
}

// A report of one issue with one photograph, kept in the Documents folder as the app keeps them;
// nothing when the photograph cannot be written.
std::optional<ReportDataModel> oneIssueReport(const QString &projectName, const QString &pictureName)
{
    const QString images = FileUtility::shared().userDocumentDirectory() + QStringLiteral("/images");
    const QString path = images + QLatin1Char('/') + pictureName + QStringLiteral(".jpeg");
    // Either failure, making the folder or writing the 900 by 700 picture, yields nullopt, so
    // callers can ASSERT on the result rather than fail inside this helper.
    if (!QDir().mkpath(images) || !test::ReportFolders::writePicture(path, 900, 700))
        return std::nullopt;
    ReportDataModel data;
    data.projectName = projectName;
    data.issueSummary = QStringLiteral("1 Issue Identified");
    data.imageSize = 200;
    ReportIssueModel issue;
    issue.title = QStringLiteral("Defect 1");
    ReportIssueImage image;
    // Id and file both come from pictureName: "first" gives IMG-first and images/first.jpeg, so
    // reports built with different names do not share a picture.
    image.id = QStringLiteral("IMG-") + pictureName;
    image.location = QUrl::fromLocalFile(path);
    image.createdAt = report::referenceDate();
    issue.images.append(image);
    data.issues.append(issue);
    return data;
}

// The scene's window, showing the preview of `data`; null when the scene does not load.
QQuickWindow *showReport(QQmlApplicationEngine &engine, const ReportDataModel &data)
{
    // The scene imports Plumbrook.Report, which is found through the resource root added here
    // before loading.
    engine.addImportPath(QStringLiteral(":/"));
    engine.loadData(scene);
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    // The record goes in a QVariant because the QML show function takes an untyped argument; the
    // view is pushed now but its pages come later, so callers must wait for them.
    QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, QVariant::fromValue(data)));
    return window;
}

TEST(ReportPreviewView, ShowsProgressThenThePagesAndEnablesSharing)
{
    test::allowWebEngineAsRoot();
    test::useAppStyle();
    ASSERT_TRUE(AppPaths::ensureCreated());
    const QString images = FileUtility::shared().userDocumentDirectory() + QStringLiteral("/images");
    QDir().mkpath(images);

    ReportDataModel data;
    data.projectName = QStringLiteral("Harbour View");
    data.clientName = QStringLiteral("Marina Holdings");
    data.issueSummary = QStringLiteral("6 Issues Identified");
    data.imageSize = 200;
    // Six issues of one picture each, every file its own colour (red 0, 30, … 150), so each
    // prepared picture differs.
    for (int i = 0; i < 6; ++i) {
        ReportIssueModel issue;
        issue.title = QStringLiteral("Defect %1").arg(i + 1);
        ReportIssueImage image;
        image.id = QStringLiteral("IMG-%1").arg(i);
        const QString path = images + QStringLiteral("/p%1.jpeg").arg(i);
        ASSERT_TRUE(test::ReportFolders::writePicture(path, 900, 700, QColor(30 * i, 90, 160)));
        image.location = QUrl::fromLocalFile(path);
        image.createdAt = report::referenceDate();
        issue.images.append(image);
        data.issues.append(issue);
    }

    test::LogCapture log;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/"));
    engine.loadData(scene);
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, QVariant::fromValue(data)));

    // The progress label comes first; the share button already exists but must be disabled, and
    // the label reads either the annotation phase or the rendering phase depending on how far
    // preparation got.
    ASSERT_TRUE(test::waitUntil([&] { return findItem(window, QStringLiteral("report_progress_label")) != nullptr; }));
    QQuickItem *share = findItem(window, QStringLiteral("share_button"));
    ASSERT_NE(share, nullptr);
    EXPECT_FALSE(share->isEnabled());
    const QString label = findItem(window, QStringLiteral("report_progress_label"))->property("text").toString();
    EXPECT_TRUE(label.startsWith(QLatin1String("Preparing annotations: ")) || label == QLatin1String("Rendering preview"))
        << label.toStdString();
    test::saveScreenshot(window, QStringLiteral("report-preview-progress"));

    // Printing and rendering can take long, hence 60 seconds; once a page shows, sharing is
    // enabled and the progress item hidden.
    ASSERT_TRUE(test::waitUntil([&] { return countItems(window, QStringLiteral("report_pdf_page")) > 0; }, 60s));
    EXPECT_TRUE(share->isEnabled());
    EXPECT_FALSE(findItem(window, QStringLiteral("report_progress"))->isVisible());
    // The first page fills the width, less the view's margins, at the fitted (smallest) zoom.
    QQuickItem *view = findItem(window, QStringLiteral("report_pdf_view"));
    ASSERT_NE(view, nullptr);
    // The fitted zoom is 1.0 and is also the least the view accepts: asking for 0.5 leaves it at
    // 1.0.
    EXPECT_DOUBLE_EQ(view->property("zoom").toDouble(), 1.0);
    QMetaObject::invokeMethod(view, "setZoom", Q_ARG(QVariant, 0.5));
    EXPECT_DOUBLE_EQ(view->property("zoom").toDouble(), 1.0);
    ASSERT_TRUE(test::settle(window));
    test::saveScreenshot(window, QStringLiteral("report-preview-ready"));

    // Only warnings naming a .qml file count, so errors in the view's QML fail the test while
    // other library warnings do not.
    QStringList qmlWarnings;
    for (const QString &warning : log.warnings()) {
        if (warning.contains(QLatin1String(".qml")))
            qmlWarnings.append(warning);
    }
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join(QLatin1Char('\n')).toStdString();

    // Leaving removes the prepared pictures.
    const QDir temporary(FileUtility::shared().temporaryDirectory());
    // The prepared pictures are the webview_*.jpeg files in the temporary directory; they must
    // exist while the preview shows and be gone within 10 seconds of leaving, while the printed
    // PDF, named after the project, stays.
    EXPECT_FALSE(temporary.entryList({QStringLiteral("webview_*.jpeg")}, QDir::Files).isEmpty());
    QMetaObject::invokeMethod(window, "leave");
    EXPECT_TRUE(test::waitUntil(
        [&] { return temporary.entryList({QStringLiteral("webview_*.jpeg")}, QDir::Files).isEmpty(); }, 10s));
    EXPECT_TRUE(QFile::exists(temporary.filePath(QStringLiteral("Harbour View Report.pdf"))));
}

/** The first page as the window shows it, once its picture has loaded. */
QImage shownFirstPage(QQuickWindow *window)
{
    QQuickItem *page = nullptr;
    // Each poll starts afresh and keeps the visible page with the least scene y, the topmost,
    // since pages may appear or move between polls; it is ready once that page's image status is
    // Ready.
    const bool loaded = test::waitUntil(
        [&] {
            page = nullptr;
            for (QQuickItem *item : test::itemsUnder(window->contentItem())) {
                if (item->objectName() == QLatin1String("report_pdf_page") && item->isVisible()
                    && (!page || item->mapToScene(QPointF()).y() < page->mapToScene(QPointF()).y()))
                    page = item;
            }
            return page && page->property("status").toInt() == 1; // Image.Ready
        },
        60s);
    EXPECT_TRUE(loaded) << "the first page shows";
    // A null image on timeout lets callers stop with ASSERT_FALSE(isNull).
    if (!loaded)
        return {};
    // The window as drawn once the page's picture is in.
    EXPECT_TRUE(test::settle(window));
    const QImage shot = window->grabWindow();
    const qreal ratio = shot.devicePixelRatio();
    const QRectF area = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()))
                            .intersected(QRectF(QPointF(), window->size()));
    // grabWindow gives device pixels, so the page's scene rectangle, clipped to the window, is
    // scaled by the pixel ratio: at ratio 2 a page at (10, 20) sized 300 by 400 is copied from
    // (20, 40) sized 600 by 800.
    return shot.copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toRect());
}

/** Mean lightness, 0 (black) to 255 (white). */
double lightness(const QImage &image)
{
    double sum = 0;
    qint64 count = 0;
    // Samples every second pixel each way, one count per sample: a 4 by 4 image samples (0,0),
    // (2,0), (0,2) and (2,2), count 4. An empty image gives 0 rather than a division by zero.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2, ++count)
            sum += image.pixelColor(x, y).lightness();
    }
    return count ? sum / double(count) : 0;
}

// The same project's report made again (an issue renamed, the order changed) goes to the same file:
// the preview shows the pages just printed, never those an earlier report left behind.
TEST(ReportPreviewView, TheSameProjectsNextReportShowsItsOwnPages)
{
    test::allowWebEngineAsRoot();
    test::useAppStyle();
    ASSERT_TRUE(AppPaths::ensureCreated());
    const QString images = FileUtility::shared().userDocumentDirectory() + QStringLiteral("/images");
    QDir().mkpath(images);

    // With photographs each of the two issues carries a near-black picture; without, the issues
    // are renamed and carry none, so the second report's first page must come out lighter.
    const auto report = [&](bool withPhotographs) {
        ReportDataModel data;
        data.projectName = QStringLiteral("Quay Works");
        data.issueSummary = QStringLiteral("2 Issues Identified");
        data.imageSize = 300;
        for (int i = 0; i < 2; ++i) {
            ReportIssueModel issue;
            issue.title = withPhotographs ? QStringLiteral("Scorched panel %1").arg(i + 1) : QStringLiteral("Renamed %1").arg(i + 1);
            if (withPhotographs) {
                ReportIssueImage image;
                image.id = QStringLiteral("DARK-%1").arg(i);
                const QString path = images + QStringLiteral("/dark%1.jpeg").arg(i);
                EXPECT_TRUE(test::ReportFolders::writePicture(path, 900, 700, QColor(10, 10, 10)));
                image.location = QUrl::fromLocalFile(path);
                image.createdAt = report::referenceDate();
                issue.images.append(image);
            }
            data.issues.append(issue);
        }
        return data;
    };

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/"));
    engine.loadData(scene);
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    // Both reports print to this one path, named after the project.
    const QString file = QDir(FileUtility::shared().temporaryDirectory()).filePath(QStringLiteral("Quay Works Report.pdf"));

    QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, QVariant::fromValue(report(true))));
    const QImage first = shownFirstPage(window);
    ASSERT_FALSE(first.isNull());
    // Keeps the first report's bytes so the second printing can be told apart from a file left
    // behind; an unreadable file gives an empty array.
    const QByteArray firstFile = [&] {
        QFile pdf(file);
        return pdf.open(QIODevice::ReadOnly) ? pdf.readAll() : QByteArray();
    }();
    QMetaObject::invokeMethod(window, "leave");
    // Waits until the popped view's pages are gone, so none of the first report's pages is taken
    // for the second's.
    ASSERT_TRUE(test::waitUntil([&] { return countItems(window, QStringLiteral("report_pdf_page")) == 0; }));

    QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, QVariant::fromValue(report(false))));
    const QImage second = shownFirstPage(window);
    ASSERT_FALSE(second.isNull());
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    ASSERT_NE(pdf.readAll(), firstFile) << "the file was printed again";
    test::saveScreenshot(window, QStringLiteral("report-preview-second-report"));

    // The first report's pages are dark with photographs; the second has none.
    EXPECT_GT(lightness(second), lightness(first) + 15)
        << "first " << lightness(first) << ", second " << lightness(second);
}

// The first report of a session, in a process of its own with all it writes kept: its pages
// show, and nothing warns of a receiver that is gone (Qt 6.4's PdfDocument did at every report).
TEST(ReportPreviewView, TheFirstReportOfASessionShowsItsPagesWithoutAWarning)
{
    // In the rerun process the test body runs: one report shown, its first page loaded with a
    // non-zero natural width, then left. The launching process only starts that rerun on the same
    // home folder and reads its output, so the checks see everything a first report in a fresh
    // process writes.
    if (test::isRerun()) {
        test::allowWebEngineAsRoot();
        test::useAppStyle();
        ASSERT_TRUE(AppPaths::ensureCreated());
        const std::optional<ReportDataModel> data = oneIssueReport(QStringLiteral("First of the Day"), QStringLiteral("first"));
        ASSERT_TRUE(data);
        QQmlApplicationEngine engine;
        QQuickWindow *window = showReport(engine, *data);
        ASSERT_NE(window, nullptr);
        QQuickItem *page = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            page = findItem(window, QStringLiteral("report_pdf_page"));
            return page && page->isVisible() && page->property("status").toInt() == 1; // Image.Ready
        }, 60s)) << "the first page shows";
        EXPECT_GT(page->implicitWidth(), 0);
        QMetaObject::invokeMethod(window, "leave");
        ASSERT_TRUE(test::waitUntil([&] { return countItems(window, QStringLiteral("report_pdf_page")) == 0; }));
        return;
    }
    QProcess session;
    test::startRerunOnSameHome(session);
    // Allows three minutes for the child; its output must report exactly one passing test and no
    // null receiver warning.
    ASSERT_TRUE(session.waitForFinished(180000)) << "the session ends";
    const QString written = QString::fromUtf8(session.readAll());
    EXPECT_EQ(session.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session.exitCode(), 0) << written.toStdString();
    EXPECT_TRUE(written.contains(QLatin1String("[  PASSED  ] 1 test"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QLatin1String("Unexpected null receiver"))) << written.toStdString();
}

// "Save a Copy…" where it cannot be saved says so, and where and why: a folder the user may not
// write into, a disk too full for the copy. Nothing is left where the copy was to go.
TEST(ReportPreviewView, ACopyThatCannotBeSavedSaysWhereAndWhy)
{
    test::allowWebEngineAsRoot();
    test::useAppStyle();
    ASSERT_TRUE(AppPaths::ensureCreated());
    const std::optional<ReportDataModel> data = oneIssueReport(QStringLiteral("Harbour View"), QStringLiteral("copy"));
    ASSERT_TRUE(data);
    QQmlApplicationEngine engine;
    QQuickWindow *window = showReport(engine, *data);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return countItems(window, QStringLiteral("report_pdf_page")) > 0; }, 60s));
    // The view model is read from the report_preview item's viewModel property so the toast can be
    // checked in C++ as well as on screen.
    auto *viewModel = findItem(window, QStringLiteral("report_preview"))->property("viewModel").value<ReportPreviewViewModel *>();
    ASSERT_NE(viewModel, nullptr);

    QTemporaryDir places;
    const QString readOnly = places.filePath(QStringLiteral("Shared"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // Owner read and execute without write: the folder can be listed but nothing created in it.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The place is chosen in the dialog; `accept` presses Save (where the copy may be made to fail).
    const auto saveCopyTo = [&](const QString &folder, const std::function<void(const std::function<void()> &)> &accept) {
        QQuickItem *share = findItem(window, QStringLiteral("share_button"));
        ASSERT_NE(share, nullptr);
        // Clicks the centre of the button, mapped to scene coordinates as QTest expects for the
        // window.
        QTest::mouseClick(window, Qt::LeftButton, {}, share->mapToScene(QPointF(share->width() / 2, share->height() / 2)).toPoint());
        ASSERT_NE(test::waitForOpenPopup(window, QStringLiteral("share_sheet")), nullptr);
        QQuickItem *saveCopy = findItem(window, QStringLiteral("share_save_copy"));
        ASSERT_NE(saveCopy, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, saveCopy->mapToScene(QPointF(saveCopy->width() / 2, saveCopy->height() / 2)).toPoint());
        QPointer<QFileDialog> dialog = test::shownFileDialog();
        ASSERT_TRUE(dialog);
        dialog->setDirectory(folder);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("Harbour View Report.pdf")) << "its own name is offered";
        name->setFocus();
        accept([&] { QTest::keyClick(name, Qt::Key_Return); });
        // The QPointer turns null if the dialog is deleted, so a deleted and a hidden dialog both
        // count as closed.
        ASSERT_TRUE(test::waitUntil([&] { return !dialog || !dialog->isVisible(); }));
    };
    // Waits for the view model's toast with the fixed title and the expected subtitle, then
    // separately for the on-screen subtitle, so a failure tells which side is missing.
    const auto toldOf = [&](const QString &subTitle) {
        const bool told = test::waitUntil([&] {
            const auto toast = viewModel->toastMessage();
            return toast && toast->message == QLatin1String("Unable to save a copy") && toast->subTitle == subTitle;
        });
        EXPECT_TRUE(told) << (viewModel->toastMessage() ? viewModel->toastMessage()->subTitle.toStdString() : "no toast");
        EXPECT_TRUE(test::waitUntil([&] {
            QQuickItem *shown = findItem(window, QStringLiteral("toastSubTitle"));
            return shown && shown->isVisible() && shown->property("text").toString() == subTitle;
        })) << "the toast shows it";
    };

    ASSERT_NO_FATAL_FAILURE(saveCopyTo(readOnly, [](const std::function<void()> &save) {
        // The guard exists only while save runs, so it affects writing the copy and not the
        // dialog's setup.
        test::PermissionsHold asAnyUser;
        save();
    }));
    // The subtitle is the display form of the intended path followed by the system's error text.
    toldOf(FileUtility::displayPath(readOnly + QStringLiteral("/Harbour View Report.pdf")) + QStringLiteral(": Permission denied"));
    test::saveScreenshot(window, QStringLiteral("report-copy-refused"));
    EXPECT_TRUE(QDir(readOnly).isEmpty());
    viewModel->clearToast();

    const QString full = places.filePath(QStringLiteral("Full"));
    ASSERT_TRUE(QDir().mkpath(full));
    ASSERT_NO_FATAL_FAILURE(saveCopyTo(full, [](const std::function<void()> &save) {
        // A size limit of 0 makes any write of the copy fail, as a full disk would, again only
        // during the save.
        test::FileSizeLimit fullDisk(0);
        save();
    }));
    toldOf(FileUtility::displayPath(full + QStringLiteral("/Harbour View Report.pdf")) + QStringLiteral(": File too large"));
    EXPECT_TRUE(QDir(full).isEmpty()) << "no partial copy";
    // Gives the owner write permission back on the read-only folder before places is removed at
    // the end of the test.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

} // namespace
} // namespace plumbrook
