// Test scene for the issue screen (not shipped): a project with an issue that has photographs,
// opened in IssueDetailsView over a project page. Start it under Xvfb and use it, or let it save
// a screenshot.
//
//   issues_scene [--width 390] [--height 844] [--photos 3] [--new] [--screenshot out.png]
//
// State goes to $PLUMBROOK_HOME, or to a temporary folder removed at exit.
#include "TestSupport.h"

#include "foundation/store/PersistenceController.h"
#include "foundation/wiring/AppContainer.h"
#include "foundation/store/ProjectListDataSource.h"
#include "platform/paths/AppPaths.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThreadPool>

Q_IMPORT_QML_PLUGIN(Plumbrook_FoundationPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_PhotosPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_IssuesPlugin)

namespace {

// Pumps events in slices of at most 10 ms until the future finishes, so work that completes
// through the event loop can still arrive. result() on a finished future returns at once.
template <typename T>
T wait(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.result();
}

// A site photograph of sorts: sky, a wall with a crack, a floor; each one a little different.
QImage sitePhoto(int index)
{
    // Indexes 1, 4, 7 and so on give a portrait 900×1200 image; the others give a landscape
    // 1200×900 one. The sky's red (120 + 20·i) and the wall's red (196 − 15·i) shift with the
    // index, so index 2 gives 160 and 166.
    const bool portrait = index % 3 == 1;
    QImage image(portrait ? 900 : 1200, portrait ? 1200 : 900, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(120 + 20 * index, 170, 220));
    sky.setColorAt(1, QColor(230, 230, 235));
    painter.fillRect(image.rect(), sky);
    // The wall covers the middle three quarters of the width and three fifths of the height. For
    // 1200×900 that is the rectangle from (150, 180) to (1049, 719).
    const QRect wall(image.width() / 8, image.height() / 5, image.width() * 3 / 4, image.height() * 3 / 5);
    painter.fillRect(wall, QColor(196 - 15 * index, 164, 132));
    painter.setPen(QPen(QColor(60, 45, 35), 6));
    // The crack is a polyline from the wall's top edge down to its bottom, zig-zagging between 30%
    // and 50% of the wall's width.
    QPainterPath crack(QPointF(wall.left() + wall.width() * 0.3, wall.top()));
    crack.lineTo(wall.left() + wall.width() * 0.42, wall.top() + wall.height() * 0.3);
    crack.lineTo(wall.left() + wall.width() * 0.36, wall.top() + wall.height() * 0.55);
    crack.lineTo(wall.left() + wall.width() * 0.5, wall.bottom());
    painter.drawPath(crack);
    // The floor runs from the wall's bottom row to the image's end. For a height of 900 it starts
    // at y 719 and is 181 rows high.
    painter.fillRect(QRect(0, wall.bottom(), image.width(), image.height() - wall.bottom()), QColor(90, 90, 95));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    // The temporary folder is only used when the variable is unset. It is set before anything
    // reads the app's paths, and it is removed when main returns.
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_HOME"))
        qputenv("PLUMBROOK_HOME", QFile::encodeName(home.path()));

    QApplication app(argc, argv); // the pickers' file dialog may be a widget
    plumbrook::test::useAppStyle(); // the app's style and desktop conventions

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Window width."), QStringLiteral("px"), QStringLiteral("390"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Window height."), QStringLiteral("px"), QStringLiteral("844"));
    const QCommandLineOption photos(QStringLiteral("photos"), QStringLiteral("Photographs of the issue."), QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption newIssue(QStringLiteral("new"), QStringLiteral("Open the screen for a new issue."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save a screenshot and quit."), QStringLiteral("file"));
    // Defaults are 390×844 with 3 photographs; --new is a flag, and --screenshot takes a file
    // name.
    parser.addOptions({width, height, photos, newIssue, screenshot});
    parser.process(app);

    // The inner scope ends the engine and the local handles before the thread pool drains and
    // persistence shuts down below.
    int status = 0;
    {
        using namespace plumbrook;
        AppPaths::ensureCreated();
        auto dataSource = AppContainer::shared().projectListDataSource();
        CreateProjectInfo project;
        project.title = QStringLiteral("Harbour Street flats");
        const QString projectId = wait(dataSource->createProject(project)).value();
        (void)wait(dataSource->createIssue(projectId, QStringLiteral("Loose handrail"), std::nullopt, std::nullopt));
        // The second issue, which has both optional text fields filled in, is the one that gets
        // the photographs and is opened. The earlier issue only gives the project another entry.
        const QString issueId = wait(dataSource->createIssue(projectId, QStringLiteral("Crack above the stair window"),
                                                             QStringLiteral("Hairline crack running from the lintel to the ceiling, about 40 cm."),
                                                             QStringLiteral("Jory Tennant")))
                                    .value();
        // Each photograph is added and waited for in turn. With 3 photos, indexes 0, 1 and 2 give
        // landscape, portrait and landscape.
        for (int i = 0; i < parser.value(photos).toInt(); ++i)
            (void)wait(dataSource->addImageToIssue(issueId, sitePhoto(i)));

        QQmlApplicationEngine engine;
        // QML imports resolve from the resource root.
        engine.addImportPath(QStringLiteral(":/"));
        // With --new the issue id is empty, so the scene opens the screen for a new issue in the
        // same project.
        engine.setInitialProperties({{QStringLiteral("width"), parser.value(width).toInt()},
                                     {QStringLiteral("height"), parser.value(height).toInt()},
                                     {QStringLiteral("projectId"), projectId},
                                     {QStringLiteral("issueId"), parser.isSet(newIssue) ? QString() : issueId}});
        engine.load(QUrl(QStringLiteral("qrc:/scene/IssueScene.qml")));
        // Exits with status 1, without starting the event loop, when the scene does not load.
        if (engine.rootObjects().isEmpty())
            return 1;
        // Takes the screenshot after a delay of 2000 ms and then quits, so exec below returns.
        if (parser.isSet(screenshot)) {
            test::screenshotAndQuit(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()),
                                    parser.value(screenshot), std::chrono::milliseconds(2000));
        }
        status = QApplication::exec();
    }
    // Waits for pooled background work before shutting persistence down, so no task is still
    // running against the store.
    QThreadPool::globalInstance()->waitForDone();
    plumbrook::PersistenceController::shared().shutdown();
    return status;
}
