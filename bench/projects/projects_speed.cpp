// Timed harness for the project screen's two speed promises, run on a fresh state folder:
//  1. Opening a project with 200 issues and 400 photographs shows its first frame without waiting
//     for any picture: the store load, the first frame after it, how many pictures were ready in
//     that frame, and when the visible pictures had all arrived.
//  2. Importing 20 library photographs (12 megapixels each) at once: parallel decoding off the UI
//     thread with progress, against one thread decoding them in turn; the store's work; the
//     picker's order kept for the issue numbers; the largest stall of the UI thread.
// Prints one line per figure. Usage: projects_speed [--issues N]
#include "TestImages.h"
#include "TestSupport.h"

#include "foundation/repositories/ProjectDetailsRepository.h"
#include "foundation/store/ProjectListDataSource.h"
#include "foundation/wiring/AppContainer.h"
#include "photos/PickedImageLoader.h"
#include "platform/paths/AppPaths.h"
#include "projects/details/ProjectDetailsViewModel.h"
#include "TarnwickApp.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "AppQmlModules.h"

using namespace plumbrook;

namespace {

template <typename T>
T wait(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

bool spinUntil(const std::function<bool()> &condition, int timeoutMs = 120000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

/** Ticks on the UI thread and keeps the largest gap between two ticks. */
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            worst = std::max(worst, m_sinceTick.restart());
        });
    }
    void start()
    {
        worst = 0;
        m_sinceTick.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }

    qint64 worst = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
};

void report(const char *what, double value, const char *unit)
{
    std::printf("%-62s %10.1f %s\n", what, value, unit);
    std::fflush(stdout);
}

/** Pictures of the screen (QML Image items that have a source), and how many are ready. */
std::pair<int, int> pictures(QQuickWindow *window)
{
    int total = 0;
    int ready = 0;
    const auto items = test::itemsUnder(window->contentItem());
    for (QQuickItem *item : items) {
        // A picture still loading is hidden behind its placeholder: count it by its frame.
        if (!item->inherits("QQuickImage") || item->property("source").toUrl().isEmpty() || !item->parentItem()
            || !item->parentItem()->isVisible())
            continue;
        ++total;
        if (item->property("status").toInt() == 1) // Image.Ready
            ++ready;
    }
    return {total, ready};
}

QString fillLargeProject(int issues)
{
    auto dataSource = AppContainer::shared().projectListDataSource();
    CreateProjectInfo info;
    info.title = QStringLiteral("Tower block");
    info.client = QStringLiteral("Ada");
    const QString projectId = wait(dataSource->createProject(info)).value();
    // Two photograph-like pictures of the stored size, the second added to each issue afterwards.
    const QImage first = QImage::fromData(test::photographJpeg(1440, 1080));
    const QImage second = QImage::fromData(test::photographJpeg(1080, 1440));
    QElapsedTimer timer;
    timer.start();
    const QList<TaskResult<IssueImageDataModel>> made = wait(dataSource->addIssuesWithImages(projectId, QList<QImage>(issues, first)));
    for (const TaskResult<IssueImageDataModel> &result : made) {
        if (!result || !result.value().issue)
            qFatal("could not fill the project");
        if (!wait(dataSource->addImageToIssue(result.value().issue->issueId, second)))
            qFatal("could not fill the project");
    }
    report("filling: issues made with two photographs each", issues, "issues");
    report("filling took", timer.elapsed() / 1000.0, "s");
    return projectId;
}

/** Opens the project as a tap on its row does: the list's showDetailsFor gets its record. */
void openProject(QQuickWindow *window, const QString &projectId)
{
    QQuickItem *list = window->findChild<QQuickItem *>(QStringLiteral("projectsPage"));
    ProjectListItemModel record;
    record.id = projectId;
    list->setProperty("showDetailsFor", QVariant::fromValue(record));
}

ProjectDetailsViewModel *detailsOf(QQuickWindow *window, const QString &projectId)
{
    const auto models = window->findChildren<ProjectDetailsViewModel *>();
    for (ProjectDetailsViewModel *model : models) {
        if (model->projectId() == projectId)
            return model;
    }
    return nullptr;
}

void measureStoreLoad(const QString &projectId)
{
    // The store's part alone, as the view model asks for it.
    auto repository = AppContainer::shared().projectDetailsRepo();
    QList<qint64> loads;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        const ProjectListItemModel project = wait(repository->getProjectDetails(projectId)).value();
        loads.append(timer.elapsed());
        if (i == 0) {
            int photographs = 0;
            for (const IssueListItemModel &issue : project.issues)
                photographs += int(issue.images.size());
            report("project loaded: issues", project.issues.size(), "issues");
            report("project loaded: photographs", photographs, "photographs");
        }
    }
    std::sort(loads.begin(), loads.end());
    report("store load of the project with its records (median of 5)", loads[2], "ms");
}

void measureOpening(QQmlApplicationEngine &engine, const QString &projectId, const char *label)
{
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());

    StallMeter stalls;
    QElapsedTimer clock;
    qint64 loadedAt = -1;
    qint64 firstFrameAt = -1;
    std::pair<int, int> atFirstFrame;
    int rowsAtFirstFrame = 0;
    qint64 createdAt = -1;
    ProjectDetailsViewModel *viewModel = nullptr;
    const QMetaObject::Connection frames = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (loadedAt >= 0 && firstFrameAt < 0) {
            firstFrameAt = clock.elapsed();
            atFirstFrame = pictures(window);
            rowsAtFirstFrame = 0;
            for (QQuickItem *item : test::itemsUnder(window->contentItem()))
                rowsAtFirstFrame += item->objectName() == QStringLiteral("issue_list_item") && item->isVisible() ? 1 : 0;
        }
    }, Qt::DirectConnection);

    stalls.start();
    clock.start();
    openProject(window, projectId);
    spinUntil([&] {
        if (!viewModel) {
            viewModel = detailsOf(window, projectId);
            if (viewModel)
                createdAt = clock.elapsed();
        }
        if (viewModel && loadedAt < 0 && viewModel->hasProject())
            loadedAt = clock.elapsed();
        return firstFrameAt >= 0;
    });
    window->requestUpdate();
    spinUntil([&] {
        const auto [total, ready] = pictures(window);
        return total > 0 && ready == total;
    });
    const qint64 allShownAt = clock.elapsed();
    stalls.stop();
    QObject::disconnect(frames);

    const auto line = [label](const char *what) { return QByteArray(label) + ": " + what; };
    report(line("pushed to screen made").constData(), createdAt, "ms");
    report(line("pushed to project shown (load applied)").constData(), loadedAt, "ms");
    report(line("first frame with the project").constData(), firstFrameAt, "ms");
    report(line("pictures on screen in that frame").constData(), atFirstFrame.first, "pictures");
    report(line("of which already decoded").constData(), atFirstFrame.second, "pictures");
    report(line("issue rows built for that frame (lazily, of 200)").constData(), rowsAtFirstFrame, "rows");
    report(line("every picture on screen decoded").constData(), allShownAt, "ms");
    report(line("largest stall of the UI thread").constData(), stalls.worst, "ms");
}

void measureImport(QQmlApplicationEngine &engine)
{
    constexpr int kPhotos = 20;
    QTemporaryDir library;
    QList<QUrl> urls;
    QList<int> expectedHeights;
    for (int i = 0; i < kPhotos; ++i) {
        // Each a little narrower than the one before, so each issue's photograph tells its place.
        const int width = 4000 - 40 * i;
        const QString path = library.filePath(QStringLiteral("library-%1.jpg").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(test::photographJpeg(width, 3000)) <= 0)
            qFatal("cannot write the library photographs");
        urls.append(QUrl::fromLocalFile(path));
        expectedHeights.append(int(std::lround(3000.0 * 1440 / width)));
    }

    // One thread decoding in turn, for comparison.
    QElapsedTimer timer;
    timer.start();
    for (const QUrl &url : urls)
        decodePickedImage(url.toLocalFile(), 1440);
    const qint64 sequentialMs = timer.elapsed();

    // A fresh project for the import, opened as the first one was.
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    CreateProjectInfo info;
    info.title = QStringLiteral("Import");
    const QString projectId = wait(AppContainer::shared().projectListDataSource()->createProject(info)).value();
    openProject(window, projectId);
    ProjectDetailsViewModel *viewModel = nullptr;
    spinUntil([&] {
        viewModel = detailsOf(window, projectId);
        return viewModel && viewModel->hasProject();
    });
    PickedImageLoader *loader = nullptr;
    for (PickedImageLoader *candidate : window->findChildren<PickedImageLoader *>(QStringLiteral("image_picker_loader")))
        loader = candidate;
    if (!loader)
        qFatal("the project screen has no picker");

    int progressSignals = 0;
    QObject::connect(loader, &PickedImageLoader::progressChanged, loader, [&] { ++progressSignals; });
    PickedImages picked;
    bool delivered = false;
    QObject::connect(loader, &PickedImageLoader::finished, loader, [&](const PickedImages &result) {
        picked = result;
        delivered = true;
    });

    StallMeter stalls;
    stalls.start();
    timer.restart();
    loader->setMaxPixelSize(1440);
    loader->load(urls);
    spinUntil([&] { return delivered; });
    const qint64 decodeMs = timer.elapsed();
    timer.restart();
    viewModel->createIssues(picked);
    spinUntil([&] { return viewModel->issues()->count() == kPhotos && !viewModel->processing(); });
    const qint64 storeMs = timer.elapsed();
    stalls.stop();

    bool inOrder = picked.count() == kPhotos;
    const QList<IssueListItemModel> issues = viewModel->issues()->issues();
    for (int i = 0; i < issues.size() && inOrder; ++i) {
        const QImage stored(issues[i].images.value(0).location.value_or(QUrl()).toLocalFile());
        inOrder = issues[i].titleText() == QStringLiteral("Issue %1").arg(i + 1)
                  && std::abs(stored.height() - expectedHeights[i]) <= 1;
    }

    report("import: photographs (4000x3000 JPEG, shrunk to 1440 while decoding)", kPhotos, "photographs");
    report("import: decoding, one thread in turn", sequentialMs, "ms");
    report("import: decoding through the picker's loader (parallel)", decodeMs, "ms");
    report("import: speed-up", double(sequentialMs) / std::max<qint64>(1, decodeMs), "x");
    report("import: progress updates seen on the UI thread", progressSignals, "updates");
    report("import: issues stored and shown", storeMs, "ms");
    report("import: issue numbers follow the picker's order (1 = yes)", inOrder ? 1 : 0, "");
    report("import: largest stall of the UI thread", stalls.worst, "ms");
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("PLUMBROOK_HOME", QFile::encodeName(home.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Plumbrook"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    int issues = 200;
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--issues"));
    if (at >= 0 && at + 1 < arguments.size())
        issues = arguments[at + 1].toInt();

    {
        TarnwickApp tarnwick;
        if (!tarnwick.showRootWindow())
            return 1;
        // A phone's window, whatever the screen it is fitted to (offscreen: 800 by 600).
        qobject_cast<QQuickWindow *>(tarnwick.engine().rootObjects().constFirst())->resize(390, 844);
        const QString projectId = fillLargeProject(issues);
        measureStoreLoad(projectId);
        measureOpening(tarnwick.engine(), projectId, "first open");
        // Back to the list, and open it again: the screen's code is loaded now.
        auto *window = qobject_cast<QQuickWindow *>(tarnwick.engine().rootObjects().constFirst());
        window->findChild<QQuickItem *>(QStringLiteral("projectsPage"))->setProperty("showDetailsFor", QVariant());
        spinUntil([&] { return detailsOf(window, projectId) == nullptr; });
        measureOpening(tarnwick.engine(), projectId, "second open");
        measureImport(tarnwick.engine());
    }
    return 0;
}
