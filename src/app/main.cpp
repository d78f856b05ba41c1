#include "TarnwickApp.h"

#include <QApplication>
#include <QIcon>
#include <QQuickStyle>

#include "AppQmlModules.h"

int main(int argc, char *argv[])
{
    // A widgets application: the photo library falls back to the Qt Widgets file dialog where
    // the desktop offers no native one, and only that dialog selects several files.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plumbrook"));
    QApplication::setOrganizationName(QStringLiteral("Plumbrook"));
    QApplication::setApplicationVersion(QStringLiteral(PLUMBROOK_VERSION));
    // Ties the windows to the installed desktop entry (plumbrook.desktop) and its icon.
    QApplication::setDesktopFileName(QStringLiteral("plumbrook"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/plumbrook.svg")));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    plumbrook::TarnwickApp tarnwick;
    if (!tarnwick.showRootWindow())
        return 1;
    return QApplication::exec();
}
