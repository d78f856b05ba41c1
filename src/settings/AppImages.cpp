/*
 * Stores the settings' two pictures as files. fileName() gives the fixed name for each kind.
 * encode() turns the image into bytes: PNG for the signature, JPEG for the logo. write() encodes,
 * creates the parent folder and writes the bytes, logging and returning false if encoding or
 * writing fails.
 */
#include "settings/AppImages.h"

#include "foundation/files/FileUtility.h"
#include "foundation/images/ImageProcessing.h"
#include "platform/files/WholeFile.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QPainter>

Q_LOGGING_CATEGORY(lcAppImages, "plumbrook.settings.images")

namespace plumbrook::appimages {

QString fileName(AppImage which)
{
    return QLatin1String(which == AppImage::companyLogo ? FileUtility::companyLogoFile : FileUtility::userSignatureFile);
}

QByteArray encode(AppImage which, const QImage &image)
{
    if (image.isNull())
        return {};
    if (which == AppImage::signature) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // PNG keeps the signature's transparency. A failed save yields empty bytes, which write()
        // treats as a failure.
        if (!image.save(&buffer, "PNG"))
            return {};
        return png;
    }
    if (!image.hasAlphaChannel())
        return images::encodeJpeg(image, 1.0);
    // Transparent parts would turn black in a JPEG; the report's paper is white.
    QImage flat(image.size(), QImage::Format_RGB32);
    // With the same pixel ratio, drawImage lays the picture pixel for pixel over the white canvas.
    flat.setDevicePixelRatio(image.devicePixelRatio());
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(QPoint(0, 0), image);
    painter.end();
    return images::encodeJpeg(flat, 1.0);
}

bool write(AppImage which, const QImage &image, const QString &path)
{
    const QByteArray data = encode(which, image);
    if (data.isEmpty()) {
        qCWarning(lcAppImages) << "Cannot encode" << fileName(which);
        return false;
    }
    FileUtility::createParentDirectoryIfNeeded(path);
    QString error;
    if (!writeWholeFile(path, data, &error)) {
        qCWarning(lcAppImages) << "Cannot write" << path << error;
        return false;
    }
    return true;
}

} // namespace plumbrook::appimages
