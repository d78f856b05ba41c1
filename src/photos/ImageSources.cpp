#include "photos/ImageSources.h"

#include "photos/Cameras.h"
#include "platform/paths/AppPaths.h"
#include "platform/plugins/Plugins.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

namespace plumbrook {

Cameras *Cameras::load()
{
    static Cameras *const cameras = plugins::load<Cameras>(QStringLiteral("plumbrook_cameras"));
    return cameras;
}

ImageSources::ImageSources(QObject *parent)
    : QObject(parent)
{
    // Asked again whenever the app comes to the front, which catches a camera
    // plugged in meanwhile. A QMediaDevices instance would watch live, but it
    // also opens the audio service, which warns on machines without one.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            updateCameraAvailable();
    });
    updateCameraAvailable();
}

QString ImageSources::cameraUnavailableHint()
{
    return QStringLiteral("No camera found on this device");
}

QStringList ImageSources::imageNameFilters()
{
    QStringList patterns;
    const auto formats = QImageReader::supportedImageFormats();
    for (const QByteArray &format : formats) {
        const QString suffix = QString::fromLatin1(format).toLower();
        // Formats that are not photographs.
        if (suffix == u"svg" || suffix == u"svgz" || suffix == u"pbm" || suffix == u"pgm"
            || suffix == u"ppm" || suffix == u"xbm" || suffix == u"xpm" || suffix == u"cur"
            || suffix == u"ico" || suffix == u"icns" || suffix == u"wbmp")
            continue;
        patterns.append(QStringLiteral("*.") + suffix);
    }
    patterns.removeDuplicates();
    return {QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

QUrl ImageSources::libraryFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QUrl::fromLocalFile(QDir(pictures).exists() ? pictures : QDir::homePath());
}

QString ImageSources::newCaptureFile() const
{
    const QString name = QStringLiteral("camera-%1.jpeg").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The app's private folder (owner only), never the shared system one.
    return QDir(AppPaths::temporary()).filePath(name);
}

void ImageSources::updateCameraAvailable()
{
    const Cameras *cameras = Cameras::load();
    const bool available = cameras && cameras->any();
    if (available == m_cameraAvailable)
        return;
    m_cameraAvailable = available;
    Q_EMIT cameraAvailableChanged();
}

} // namespace plumbrook
