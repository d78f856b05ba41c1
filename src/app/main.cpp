#include "TarnwickApp.h"

#include <QApplication>
#include <QQuickStyle>

#include "AppQmlModules.h"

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
    QQuickStyle::setStyle(QStringLiteral("Material"));

    plumbrook::TarnwickApp tarnwick;
    if (!tarnwick.showRootWindow())
        return 1;
    return QApplication::exec();
}
