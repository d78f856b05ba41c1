// Test scene for the photo pieces (not shipped): shows the strip, the photo view
// in its states and the picker buttons, and can save a screenshot.
//
//   photos_scene [--width 390] [--height 844] [--screenshot out.png] [--qml file.qml]
#include "PhotoFixture.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_PhotosPlugin)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv); // the pickers' file dialog may be a widget
    plumbrook::test::useAppStyle(); // the app's style and desktop conventions

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Window width."), QStringLiteral("px"), QStringLiteral("390"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Window height."), QStringLiteral("px"), QStringLiteral("844"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save a screenshot and quit."), QStringLiteral("file"));
    const QCommandLineOption qml(QStringLiteral("qml"), QStringLiteral("Another QML file to show."), QStringLiteral("file"));
    parser.addOptions({width, height, screenshot, qml});
    parser.process(app);

    plumbrook::test::PhotoFixture fixture;
    qmlRegisterSingletonInstance("PhotosTest", 1, 0, "Fixture", &fixture);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/"));
    engine.setInitialProperties({{QStringLiteral("width"), parser.value(width).toInt()},
                                 {QStringLiteral("height"), parser.value(height).toInt()}});
    const QUrl source = parser.isSet(qml) ? QUrl::fromLocalFile(parser.value(qml))
                                          : QUrl(QStringLiteral("qrc:/scene/PhotosScene.qml"));
    engine.load(source);
    if (engine.rootObjects().isEmpty())
        return 1;

    if (parser.isSet(screenshot)) {
        plumbrook::test::screenshotAndQuit(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()),
                                           parser.value(screenshot), std::chrono::milliseconds(1500));
    }
    return QApplication::exec();
}
