#pragma once

#include "photos/ImageSource.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace plumbrook {

/** QML face of the image sources: the three sources, whether a camera is present, and the library's file filters. */
class ImageSources : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool cameraAvailable READ cameraAvailable NOTIFY cameraAvailableChanged)
    Q_PROPERTY(QString cameraUnavailableHint READ cameraUnavailableHint CONSTANT)
    Q_PROPERTY(QStringList imageNameFilters READ imageNameFilters CONSTANT)
    Q_PROPERTY(QUrl libraryFolder READ libraryFolder CONSTANT)

public:
    explicit ImageSources(QObject *parent = nullptr);

    Q_INVOKABLE plumbrook::ImageSource camera() const { return ImageSource::camera(); }
    Q_INVOKABLE plumbrook::ImageSource blank() const { return ImageSource::blank(); }
    Q_INVOKABLE plumbrook::ImageSource photos(bool isMultiple) const { return ImageSource::photos(isMultiple); }

    bool cameraAvailable() const { return m_cameraAvailable; }
    static QString cameraUnavailableHint();
    /** File dialog filters: every image format this build can decode. */
    static QStringList imageNameFilters();

    /** Where the library dialog opens: the pictures folder, else home. */
    static QUrl libraryFolder();

    /** A fresh path in the temporary folder for one camera shot. */
    Q_INVOKABLE QString newCaptureFile() const;

Q_SIGNALS:
    void cameraAvailableChanged();

private:
    void updateCameraAvailable();

    bool m_cameraAvailable = false;
};

} // namespace plumbrook
