// The cold-start anchor: a minimal Material ApplicationWindow. Prints the time of its first frame
// since main(), in the app's format, then quits.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/"));
    engine.load(QUrl(QStringLiteral("qrc:/ColdStart/Minimal/MinimalWindow.qml")));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    std::atomic<bool> done = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const double ms = sinceMain.nsecsElapsed() / 1e6;
        if (done.exchange(true))
            return;
        std::printf("first frame %.2f ms\nlist settled %.2f ms\n", ms, ms);
        std::fflush(stdout);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    }, Qt::DirectConnection);
    return QGuiApplication::exec();
}
