#include "ReportFixture.h"
#include "TestSupport.h"
#include "WebEngineSupport.h"

#include "foundation/files/FileUtility.h"
#include "platform/paths/AppPaths.h"
#include "report/ReportPreviewViewModel.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "AppQmlModules.h"

namespace plumbrook {
namespace {

using namespace std::chrono_literals;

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

QQuickItem *findItem(QQuickWindow *window, const QString &name)
{
    for (QQuickItem *item : test::itemsUnder(window->contentItem())) {
        if (item->objectName() == name)
            return item;
    }
    return nullptr;
}

int countItems(QQuickWindow *window, const QString &name)
{
    int count = 0;
    for (QQuickItem *item : test::itemsUnder(window->contentItem()))
        count += item->objectName() == name && item->isVisible() ? 1 : 0;
    return count;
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

    ASSERT_TRUE(test::waitUntil([&] { return findItem(window, QStringLiteral("report_progress_label")) != nullptr; }));
    QQuickItem *share = findItem(window, QStringLiteral("share_button"));
    ASSERT_NE(share, nullptr);
    EXPECT_FALSE(share->isEnabled());
    const QString label = findItem(window, QStringLiteral("report_progress_label"))->property("text").toString();
    EXPECT_TRUE(label.startsWith(QLatin1String("Preparing annotations: ")) || label == QLatin1String("Rendering preview"))
        << label.toStdString();
    test::saveScreenshot(window, QStringLiteral("report-preview-progress"));

    ASSERT_TRUE(test::waitUntil([&] { return countItems(window, QStringLiteral("report_pdf_page")) > 0; }, 60s));
    EXPECT_TRUE(share->isEnabled());
    EXPECT_FALSE(findItem(window, QStringLiteral("report_progress"))->isVisible());
    // The first page fills the width, less the view's margins, at the fitted (smallest) zoom.
    QQuickItem *view = findItem(window, QStringLiteral("report_pdf_view"));
    ASSERT_NE(view, nullptr);
    EXPECT_DOUBLE_EQ(view->property("zoom").toDouble(), 1.0);
    QMetaObject::invokeMethod(view, "setZoom", Q_ARG(QVariant, 0.5));
    EXPECT_DOUBLE_EQ(view->property("zoom").toDouble(), 1.0);
    ASSERT_TRUE(test::settle(window));
    test::saveScreenshot(window, QStringLiteral("report-preview-ready"));

    QStringList qmlWarnings;
    for (const QString &warning : log.warnings()) {
        if (warning.contains(QLatin1String(".qml")))
            qmlWarnings.append(warning);
    }
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join(QLatin1Char('\n')).toStdString();

    // Leaving removes the prepared pictures.
    const QDir temporary(FileUtility::shared().temporaryDirectory());
    EXPECT_FALSE(temporary.entryList({QStringLiteral("webview_*.jpeg")}, QDir::Files).isEmpty());
    QMetaObject::invokeMethod(window, "leave");
    EXPECT_TRUE(test::waitUntil(
        [&] { return temporary.entryList({QStringLiteral("webview_*.jpeg")}, QDir::Files).isEmpty(); }, 10s));
    EXPECT_TRUE(QFile::exists(temporary.filePath(QStringLiteral("Harbour View Report.pdf"))));
}

} // namespace
} // namespace plumbrook
