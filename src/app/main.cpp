#include "TarnwickApp.h"
#include "platform/desktop/AppStyle.h"
#include "platform/instance/QuitSignals.h"
#include "platform/instance/SingleInstance.h"
#include "platform/paths/AppPaths.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QQuickWindow>
#include <QStorageInfo>

#include <cstdio>

#include "AppQmlModules.h"

namespace {

/** Why the app cannot start: on the console, and to the user where there is a screen to show it on. */
void reportStartupFailure(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox::critical(nullptr, QStringLiteral("Plumbrook cannot start"), text);
}

} // namespace

int main(int argc, char *argv[])
{
    // A widgets application: the photo library falls back to the Qt Widgets file dialog where
    // the desktop offers no native one, and only that dialog selects several files.
    // The report's web engine shares OpenGL contexts with Qt Quick; set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plumbrook"));
    QApplication::setOrganizationName(QStringLiteral("Plumbrook"));
    QApplication::setApplicationVersion(QStringLiteral(PLUMBROOK_VERSION));
    // Ties the windows to the installed desktop entry (plumbrook.desktop) and its icon.
    QApplication::setDesktopFileName(QStringLiteral("plumbrook"));
    plumbrook::applyAppStyle();

    // A logout, a closed terminal or Ctrl+C quits as Ctrl+Q does, from the first moment the app
    // holds anything to release; a signal before the window is there waits in the pipe for it.
    // A second one ends the app at once, whatever it shows.
    plumbrook::QuitSignals quitSignals;
    quitSignals.install();

    // Before anything reads or writes the state: a second copy on it leaves it alone.
    plumbrook::SingleInstance instance(plumbrook::AppPaths::rootLocation());
    const plumbrook::SingleInstance::Claim claim = instance.claim();
    if (claim == plumbrook::SingleInstance::Claim::Unavailable) {
        // Without the lock another copy could work on the same store at once.
        const QString unresolved = QStringLiteral("Unresolved error %1: Plumbrook does not run on its data without it, "
                                                  "so that two copies never work on it at once, {path: %2}")
                                       .arg(instance.failure(), plumbrook::AppPaths::rootLocation());
        reportStartupFailure(plumbrook::TarnwickApp::startupFailureText(
            unresolved, QStorageInfo(plumbrook::AppPaths::rootLocation()).bytesAvailable(), instance.failedReadOnly()));
        return 1;
    }
    if (claim == plumbrook::SingleInstance::Claim::HeldByAnother) {
        // This copy holds nothing: Ctrl+C while it waits for the first one's answer ends it.
        quitSignals.endAtOnce();
        const bool shown = instance.activateRunning();
        std::fprintf(stderr, "Plumbrook is already running on this state (%s)%s\n",
                     qPrintable(plumbrook::AppPaths::rootLocation()),
                     shown ? ": its window was brought to the front." : ".");
        return shown ? 0 : 1;
    }

    // The launch view's frame first, then the screens: the first frame in 0.67x the time (coldstart_bench, 2 cores).
    plumbrook::TarnwickApp tarnwick(plumbrook::TarnwickApp::Content::AfterFirstFrame);
    tarnwick.setStartupFailureHandler(reportStartupFailure);
    tarnwick.quitOn(quitSignals);
    QObject::connect(&instance, &plumbrook::SingleInstance::activationRequested, &app,
                     [&tarnwick] { tarnwick.raiseWindow(); });
    if (!tarnwick.showRootWindow())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(tarnwick.engine().rootObjects().constFirst());
    // The icon needs the SVG image plugin, which the first frame does not: set once it is out.
    QObject::connect(window, &QQuickWindow::frameSwapped, &app,
                     [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/plumbrook.svg"))); },
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    return QApplication::exec();
}
