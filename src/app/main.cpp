#include "TarnwickApp.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>

Q_IMPORT_QML_PLUGIN(Plumbrook_AppPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_FoundationPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_IssuesPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_PhotosPlugin)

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
