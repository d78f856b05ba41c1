#include "TarnwickApp.h"

#include <QGuiApplication>
#include <QQuickStyle>

#include "AppQmlModules.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Plumbrook"));
    QGuiApplication::setOrganizationName(QStringLiteral("Plumbrook"));
    QGuiApplication::setApplicationVersion(QStringLiteral(PLUMBROOK_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    plumbrook::TarnwickApp tarnwick;
    if (!tarnwick.showRootWindow())
        return 1;
    return QGuiApplication::exec();
}
