// Test scene for the export/import page (not shipped): a settings page that pushes it, over a
// store with a project, an issue and photographs. Start it under Xvfb and use it, or let it
// save a screenshot.
//
//   backup_scene [--width 390] [--height 844] [--photos 3] [--settings] [--screenshot out.png]
//
// State goes to $PLUMBROOK_HOME, or to a temporary folder removed at exit.
#include "TestSupport.h"

#include "backup/RestoreSwap.h"
#include "foundation/store/PersistenceController.h"
#include "foundation/store/ProjectListDataSource.h"
#include "foundation/wiring/AppContainer.h"
#include "platform/paths/AppPaths.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThreadPool>

// Links the statically built QML plugins into this binary, so that the scene's QML can resolve
// their imports without loading them from disk.
Q_IMPORT_QML_PLUGIN(Plumbrook_FoundationPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_BackupPlugin)

namespace {

// Blocks until the future finishes but keeps running this thread's event loop in 10 ms slices, so
// that work queued back to this thread can still run while it waits. result() is then read from a
// finished future.
template <typename T>
T wait(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.result();
}

QImage sitePhoto(int index)
{
    QImage image(1200, 900, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(120 + 30 * index, 170, 220));
    painter.fillRect(QRect(150, 180, 900, 540), QColor(196 - 20 * index, 164, 132));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    // Made in every run but used only when PLUMBROOK_HOME is unset, and removed when main returns.
    // The variables are set before QApplication and any of the app's code, so every path resolves
    // inside this folder.
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_HOME"))
        qputenv("PLUMBROOK_HOME", QFile::encodeName(home.path()));
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_PLUGIN_PATH"))
        qputenv("PLUMBROOK_PLUGIN_PATH", PLUMBROOK_BUILD_PLUGIN_DIR);

    QApplication app(argc, argv); // the archive picker's file dialog may be a widget
    plumbrook::test::useAppStyle(); // the app's style and desktop conventions

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Window width."), QStringLiteral("px"), QStringLiteral("390"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Window height."), QStringLiteral("px"), QStringLiteral("844"));
    const QCommandLineOption photos(QStringLiteral("photos"), QStringLiteral("Photographs to add."), QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("Start on the settings page."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save a screenshot and quit."), QStringLiteral("file"));
    parser.addOptions({width, height, photos, settings, screenshot});
    // Exits here on --help or on an unknown option.
    parser.process(app);

    // The inner block ends the engine and the data source before the thread pool is drained and
    // persistence is shut down.
    int status = 0;
    {
        using namespace plumbrook;
        AppPaths::ensureCreated();
        // Runs after the folders exist and before the data source is first taken, so the store it
        // opens is the one this step leaves in place.
        RestoreSwap::resolvePending(BackupLocations::app());
        auto dataSource = AppContainer::shared().projectListDataSource();
        // Seeds the store only when it holds no project, so a reused PLUMBROOK_HOME keeps its own
        // data.
        if (wait(dataSource->fetchProjects()).value().isEmpty()) {
            CreateProjectInfo project;
            project.title = QStringLiteral("Harbour Street flats");
            const QString projectId = wait(dataSource->createProject(project)).value();
            const QString issueId = wait(dataSource->createIssue(projectId, QStringLiteral("Crack above the stair window"),
                                                                 std::nullopt, std::nullopt))
                                        .value();
            // A --photos value that is not a number converts to 0, which adds no photographs.
            for (int i = 0; i < parser.value(photos).toInt(); ++i)
                (void)wait(dataSource->addImageToIssue(issueId, sitePhoto(i)));
        }

        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral(":/"));
        engine.setInitialProperties({{QStringLiteral("width"), parser.value(width).toInt()},
                                     {QStringLiteral("height"), parser.value(height).toInt()},
                                     {QStringLiteral("openAtOnce"), !parser.isSet(settings)}});
        engine.load(QUrl(QStringLiteral("qrc:/scene/BackupScene.qml")));
        if (engine.rootObjects().isEmpty())
            return 1;
        if (parser.isSet(screenshot)) {
            // The 1500 ms delay gives the page time to lay out and paint before the capture.
            test::screenshotAndQuit(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()),
                                    parser.value(screenshot), std::chrono::milliseconds(1500));
        }
        status = QApplication::exec();
    }
    QThreadPool::globalInstance()->waitForDone();
    plumbrook::PersistenceController::shared().shutdown();
    return status;
}
