// Timed harness for the report, run on a fresh state folder:
//  - a project of 50 issues with two stored photographs each (1440 pixels), opened as the
//    project screen opens it; then, from the report button (the record built) to the saved PDF;
//  - the floor, in the same run: a minimal web engine page that loads the same prepared page
//    (the finished HTML with the same prepared pictures) and prints it, nothing else.
// The two run in pairs, alternating which goes first; it prints their medians, the median of the
// per-pair ratios and the PDF's size, with where each one's time goes (the report's phases, as its
// screen shows them, and the floor's load and print). The harness sleeps while it waits, so the work it times
// has every core it is given. It also gives the busy time of the cores it is pinned to during each
// run, every process's (the web engine's own too): work that no overlap of phases can take away.
// Usage: report_speed [--issues N] [--rounds N] [--template NAME] [--picture-size POINTS] [--render-to FOLDER]
// --render-to writes every template's PDF for a 1-issue and an N-issue project there instead.
// --picture-size sets the settings' report picture size (100, 200 or 300 on the settings screen; 200 when not given).
// Runs on a temporary state folder, or on $PLUMBROOK_HOME when that is set.
#include "TestImages.h"

#include "foundation/files/FileUtility.h"
#include "foundation/settings/AppSettings.h"
#include "foundation/settings/Preference.h"
#include "foundation/store/ProjectListDataSource.h"
#include "foundation/wiring/AppContainer.h"
#include "photos/AnnotatedRendering.h"
#include "platform/keyvalue/KeyValueStore.h"
#include "platform/paths/AppPaths.h"
#include "projects/details/ProjectDetailsViewModel.h"
#include "report/printing/ReportFooters.h"
#include "report/ReportPictures.h"
#include "report/ReportPreviewViewModel.h"
#include "report/printing/ReportPrinter.h"
#include "report/record/ReportTemplates.h"

#include <QApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <unistd.h>

using namespace plumbrook;

namespace {

/** Waits for the future on the event loop, asleep until its result arrives. */
template <typename T>
T wait(QFuture<T> future)
{
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

/**
 * Runs the event loop until `condition` holds, asleep between events: the harness takes no core
 * from the work it times. Every condition here changes in a slot or callback on this thread.
 */
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 180000)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // an event at the deadline, so that a wait that never ends comes back
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

/**
 * Busy time (user, nice, system, interrupts) of the cores this process may run on, in
 * milliseconds at the kernel's tick. Every process's, so it counts only what is timed when the
 * harness has its cores to itself (the bench lock).
 */
double pinnedCoresBusyMs()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    QFile stat(QStringLiteral("/proc/stat"));
    if (sched_getaffinity(0, sizeof cores, &cores) != 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression core(QStringLiteral("^cpu(\\d+) (.*)$"));
    qint64 ticks = 0;
    for (const QByteArray &text : stat.readAll().split('\n')) {
        const QRegularExpressionMatch match = core.match(QString::fromLatin1(text));
        if (!match.hasMatch() || !CPU_ISSET(match.captured(1).toInt(), &cores))
            continue;
        const QStringList fields = match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const int field : {0, 1, 2, 5, 6}) // user, nice, system, irq, softirq
            ticks += fields.value(field).toLongLong();
    }
    return double(ticks) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

void line(const char *what, double value, const char *unit)
{
    std::printf("%-62s %10.1f %s\n", what, value, unit);
    std::fflush(stdout);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString makeProject(int issues, const QString &title)
{
    auto dataSource = AppContainer::shared().projectListDataSource();
    CreateProjectInfo info;
    info.title = title;
    info.description = QStringLiteral("Handover inspection of the ground and first floors, east wing.");
    info.client = QStringLiteral("Marina Holdings");
    info.location = QStringLiteral("12 Quay Street, Harbourside");
    info.projectDate = QDateTime::currentDateTime();
    const QString projectId = wait(dataSource->createProject(info)).value();
    const QImage first = QImage::fromData(test::photographJpeg(1440, 1080));
    const QImage second = QImage::fromData(test::photographJpeg(1080, 1440));
    const auto made = wait(dataSource->addIssuesWithImages(projectId, QList<QImage>(issues, first)));
    int n = 0;
    for (const auto &result : made) {
        if (!result || !result.value().issue)
            qFatal("could not fill the project");
        const QString issueId = result.value().issue->issueId;
        ++n;
        if (!wait(dataSource->updateIssue(issueId, QStringLiteral("Issue %1: cracked tile by the door").arg(n),
                                     QStringLiteral("Hairline crack across two tiles, about 30 cm; check the screed "
                                                    "beneath before replacing. Photographed from the doorway."),
                                     QStringLiteral("Tiling crew"))))
            qFatal("could not fill the project");
        if (issues > 1 && !wait(dataSource->addImageToIssue(issueId, second)))
            qFatal("could not fill the project");
    }
    return projectId;
}

/** Company details, a logo and a signature in the settings, as the settings screen stores them. */
void storeCompanySettings(int pictureSize)
{
    const QString folder = FileUtility::shared().userDocumentDirectory() + QStringLiteral("/appImages");
    QDir().mkpath(folder);
    QImage logo(480, 160, QImage::Format_RGB32);
    logo.fill(Qt::white);
    {
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x1F, 0x6F, 0xD1));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(10, 20, 120, 120), 24, 24);
        painter.setPen(QColor(0x1C, 0x1C, 0x1E));
        QFont font = painter.font();
        font.setPixelSize(54);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(150, 20, 330, 120), Qt::AlignVCenter, QStringLiteral("P&L"));
    }
    logo.save(folder + QStringLiteral("/company_logo.png"), "JPEG", 100);
    QImage signature(360, 140, QImage::Format_ARGB32);
    signature.fill(Qt::transparent);
    {
        QPainter painter(&signature);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(20, 30, 90), 5, Qt::SolidLine, Qt::RoundCap));
        QPainterPath path(QPointF(20, 100));
        path.cubicTo(60, 10, 90, 130, 130, 70);
        path.cubicTo(160, 30, 190, 120, 230, 60);
        path.cubicTo(260, 30, 300, 110, 340, 50);
        painter.drawPath(path);
    }
    signature.save(folder + QStringLiteral("/user_signature.png"), "PNG");

    AppSettings settings;
    if (pictureSize > 0)
        settings.report.imageSize = pictureSize;
    settings.companyInfo.companyName = QStringLiteral("Plumb & Line Surveyors");
    settings.companyInfo.auditorName = QStringLiteral("Robin Ash");
    settings.companyInfo.logoImagePath = QStringLiteral("company_logo.png");
    settings.companyInfo.signatureImagePath = QStringLiteral("user_signature.png");
    KeyValueStore::standard().set(StorageKeys::appSettings, *JsonCodec<AppSettings>::encode(settings));
}

/** The record as the report button builds it, from the project screen's view model. */
ReportDataModel reportButton(ProjectDetailsViewModel &project)
{
    return project.buildReportData();
}

struct Run
{
    double ms = 0;
    double busyMs = 0;
    QString pdf;
    /** When the pictures were prepared (the page is built and printed after) and when printed. */
    double preparedMs = 0;
    double printedMs = 0;
};

Run runReport(ProjectDetailsViewModel &project)
{
    const double busy = pinnedCoresBusyMs();
    QElapsedTimer timer;
    timer.start();
    ReportPreviewViewModel preview;
    Run run;
    QObject::connect(&preview, &ReportPreviewViewModel::stageChanged, [&] {
        if (preview.stage() == ReportPreviewViewModel::Stage::Rendering)
            run.preparedMs = double(timer.elapsed());
        else if (preview.stage() == ReportPreviewViewModel::Stage::Saving)
            run.printedMs = double(timer.elapsed());
    });
    preview.start(reportButton(project));
    if (!waitUntil([&] {
            return preview.stage() == ReportPreviewViewModel::Stage::Ready
                || preview.stage() == ReportPreviewViewModel::Stage::Failed;
        }))
        qFatal("the report did not finish");
    if (preview.stage() != ReportPreviewViewModel::Stage::Ready)
        qFatal("the report failed: %s", qPrintable(preview.failureText()));
    run.ms = double(timer.elapsed());
    run.busyMs = pinnedCoresBusyMs() - busy;
    run.pdf = preview.shareLinkUrl().toLocalFile();
    return run;
}

/** The finished page of the report, with its pictures prepared into `folder`: the floor's input. */
QString prepareFloorPage(ProjectDetailsViewModel &project, const QString &folder)
{
    QDir().mkpath(folder);
    const ReportDataModel data = reportButton(project);
    std::atomic<bool> cancelled = false;
    const report::PictureFolders pictures{FileUtility::shared().userDocumentDirectory(), folder};
    const std::optional<ReportDataModel> prepared =
        report::prepareReportData(data, pictures, report::defaultAnnotationRenderer(), {}, cancelled, nullptr, pictureScale());
    QString html;
    ReportPrinter printer({folder});
    bool done = false;
    QObject::connect(&printer, &ReportPrinter::printed, [&](const QByteArray &) {
        printer.page()->toHtml([&](const QString &text) {
            html = text;
            done = true;
        });
    });
    QObject::connect(&printer, &ReportPrinter::failed, [&](const QString &message) { qFatal("%s", qPrintable(message)); });
    printer.print(*prepared, QStringLiteral("modern"));
    waitUntil([&] { return done; });
    // The page as it stands, its scripts removed: the floor loads and prints it, nothing more.
    static const QRegularExpression scripts(QStringLiteral("<script[^>]*>.*?</script>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    html.remove(scripts);
    const QString path = folder + QStringLiteral("/floor.html");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the floor page");
    file.write(html.toUtf8());
    return path;
}

struct FloorRun
{
    double ms = 0;
    double loadedMs = 0;
    double busyMs = 0;
};

FloorRun runFloor(const QString &page)
{
    const double busy = pinnedCoresBusyMs();
    QElapsedTimer timer;
    timer.start();
    QWebEngineProfile profile;
    auto *web = new QWebEnginePage(&profile);
    bool loaded = false;
    bool printed = false;
    QObject::connect(web, &QWebEnginePage::loadFinished, [&](bool ok) {
        if (!ok)
            qFatal("the floor page did not load");
        loaded = true;
    });
    web->load(QUrl::fromLocalFile(page));
    waitUntil([&] { return loaded; });
    const double loadedMs = double(timer.elapsed());
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(32, 32, 32, 96), QPageLayout::Point);
    web->printToPdf([&](const QByteArray &pdf) { printed = !pdf.isEmpty(); }, layout);
    waitUntil([&] { return printed; });
    const double ms = double(timer.elapsed());
    delete web;
    return {ms, loadedMs, pinnedCoresBusyMs() - busy};
}

int renderTemplates(const QString &folder, int issues)
{
    QDir().mkpath(folder);
    for (const int count : {1, issues}) {
        const QString projectId = makeProject(count, QStringLiteral("Harbour View %1").arg(count));
        auto project = std::make_unique<ProjectDetailsViewModel>(AppContainer::shared().projectDetailsRepo(),
            AppContainer::shared().notificationCenter(), AppContainer::shared().fileUtility(), projectId);
        waitUntil([&] { return project->hasProject(); });
        for (const QString &name : reportTemplateBaseNames()) {
            KeyValueStore::standard().set(StorageKeys::reportTemplateName, name);
            const Run run = runReport(*project);
            const QString target = folder + QStringLiteral("/%1-%2.pdf").arg(name).arg(count);
            QFile::remove(target);
            QFile::copy(run.pdf, target);
            std::printf("%s\n", qPrintable(target));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A fresh state folder, unless one is given (to look at the projects in the app afterwards).
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_HOME"))
        qputenv("PLUMBROOK_HOME", QFile::encodeName(home.path()));
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_REPORT_RESOURCES"))
        qputenv("PLUMBROOK_REPORT_RESOURCES", PLUMBROOK_SOURCE_REPORT_DIR);
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_PLUGIN_PATH"))
        qputenv("PLUMBROOK_PLUGIN_PATH", PLUMBROOK_BUILD_PLUGIN_DIR);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plumbrook"));
    QApplication::setOrganizationName(QStringLiteral("Plumbrook"));

    int issues = 50;
    int rounds = 5;
    QString renderTo;
    QString templateName = QStringLiteral("modern");
    int pictureSize = 0;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--issues"))
            issues = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--render-to"))
            renderTo = args[++i];
        else if (args[i] == QLatin1String("--template"))
            templateName = args[++i];
        else if (args[i] == QLatin1String("--picture-size"))
            pictureSize = args[++i].toInt();
    }
    if (!AppPaths::ensureCreated())
        qFatal("no state folder");
    storeCompanySettings(pictureSize);
    if (!renderTo.isEmpty())
        return renderTemplates(renderTo, issues);

    KeyValueStore::standard().set(StorageKeys::reportTemplateName, templateName);
    const QString projectId = makeProject(issues, QStringLiteral("Harbour View"));
    ProjectDetailsViewModel project(AppContainer::shared().projectDetailsRepo(), AppContainer::shared().notificationCenter(),
                                    AppContainer::shared().fileUtility(), projectId);
    waitUntil([&] { return project.hasProject(); });
    line("issues", issues, "issues");
    line("photographs", project.imageCount(), "photographs");

    const QString floorPage = prepareFloorPage(project, FileUtility::shared().temporaryDirectory() + QStringLiteral("/floor"));
    // One untimed round each, so both start with a warm web engine.
    runReport(project);
    runFloor(floorPage);

    QList<double> reports;
    QList<double> floors;
    QList<double> ratios;
    QList<double> prepared, pageAndPrint, saving, floorLoads, floorPrints, reportBusy, floorBusy;
    QString pdf;
    for (int i = 0; i < rounds; ++i) {
        // Pairs, each in the other order from the last, so that neither always runs on a warmer machine.
        double report = 0;
        double floor = 0;
        for (int k = 0; k < 2; ++k) {
            if ((i + k) % 2 == 0) {
                const Run run = runReport(project);
                report = run.ms;
                pdf = run.pdf;
                prepared.append(run.preparedMs);
                pageAndPrint.append(run.printedMs - run.preparedMs);
                saving.append(run.ms - run.printedMs);
                reportBusy.append(run.busyMs);
            } else {
                const FloorRun run = runFloor(floorPage);
                floor = run.ms;
                floorLoads.append(run.loadedMs);
                floorPrints.append(run.ms - run.loadedMs);
                floorBusy.append(run.busyMs);
            }
        }
        reports.append(report);
        floors.append(floor);
        ratios.append(report / floor);
    }
    // Where the difference goes: the pictures alone, and the footers alone.
    {
        QList<double> preparing;
        QList<double> preparingBusy;
        QList<double> stamping;
        QFile printed(pdf);
        printed.open(QIODevice::ReadOnly);
        const QByteArray bytes = printed.readAll();
        for (int i = 0; i < rounds; ++i) {
            const double busy = pinnedCoresBusyMs();
            QElapsedTimer timer;
            timer.start();
            std::atomic<bool> cancelled = false;
            report::prepareReportData(reportButton(project), report::PictureFolders::of(FileUtility::shared()),
                                      report::defaultAnnotationRenderer(), {}, cancelled, nullptr, pictureScale());
            preparing.append(double(timer.elapsed()));
            preparingBusy.append(pinnedCoresBusyMs() - busy);
            timer.restart();
            report::stampPageFooters(bytes);
            stamping.append(double(timer.elapsed()));
        }
        line("  of which: preparing the pictures (median)", median(preparing), "ms");
        line("  of which: stamping the footers (median)", median(stamping), "ms");
        line("  busy time of the pinned cores, preparing the pictures alone", median(preparingBusy), "ms");
    }
    line("report button to saved PDF (median)", median(reports), "ms");
    line("  button to pictures prepared, the template loading meanwhile", median(prepared), "ms");
    line("  page built, pictures loaded, the settling wait and printing", median(pageAndPrint), "ms");
    line("  footers stamped and the PDF written", median(saving), "ms");
    line("floor: load the prepared page and print it (median)", median(floors), "ms");
    line("  web engine started, page and pictures loaded", median(floorLoads), "ms");
    line("  printing", median(floorPrints), "ms");
    line("busy time of the pinned cores: the report (median)", median(reportBusy), "ms");
    line("  the floor (median)", median(floorBusy), "ms");
    std::printf("%-62s %10.2f x\n", "report / floor (median of the per-pair ratios)", median(ratios));
    line("PDF size", QFileInfo(pdf).size() / 1024.0, "KiB");
    return 0;
}
