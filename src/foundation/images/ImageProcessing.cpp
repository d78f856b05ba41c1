#include "foundation/images/ImageProcessing.h"

#include "foundation/Logging.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace plumbrook::images {

namespace {

/** The largest file decoded from memory: far above a phone photograph, far below what memory holds. */
constexpr qint64 maxFileReadWhole = 128ll << 20;

} // namespace

QImage resized(const QImage &image, int maxDimension)
{
    const int width = image.width();
    const int height = image.height();
    if (image.isNull() || maxDimension <= 0 || (width <= maxDimension && height <= maxDimension))
        return image;
    const double scale = std::min(double(maxDimension) / width, double(maxDimension) / height);
    const QSize target(std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))));
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int jpegQuality(double compressionQuality)
{
    return std::clamp(int(std::lround(compressionQuality * 100.0)), 0, 100);
}

QByteArray encodeJpeg(const QImage &image, double compressionQuality)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality(compressionQuality));
    // JPEG has no alpha: composite over white so transparent areas do not turn black.
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    if (!writer.write(opaque)) {
        qCWarning(lcImages) << "JPEG encoding failed:" << writer.errorString();
        return {};
    }
    return bytes;
}

QString photographTooLargeMessage()
{
    return QStringLiteral("The photograph is too large");
}

QImage decodeImage(const QString &path, std::optional<int> maxDimension, QString *error)
{
    // From memory the JPEG decoder keeps to its fast entropy path; fed 4 KB at a time from a file,
    // it takes the slow one whenever under 3 KB are left. Report pictures: 0.90x the processor time.
    QBuffer memory;
    QImageReader reader;
    if (QFile file(path);
        file.open(QIODevice::ReadOnly) && !file.isSequential() && file.size() <= maxFileReadWhole) {
        memory.setData(file.readAll());
        memory.open(QIODevice::ReadOnly);
        reader.setDevice(&memory);
    } else {
        reader.setFileName(path); // says why it cannot open the file; streams a huge one or a device
    }
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        const qint64 pixels = qint64(stored.width()) * stored.height();
        if (pixels > maxPhotographPixels) {
            if (error)
                *error = photographTooLargeMessage();
            return {};
        }
        // Room for the whole picture at four bytes a pixel, in megabytes, rounded up.
        const qint64 megabytes = (pixels * 4 + (1 << 20) - 1) >> 20;
        reader.setAllocationLimit(int(std::max<qint64>(megabytes + 1, reader.allocationLimit())));
    }
    if (maxDimension && *maxDimension > 0 && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const QSize size = stored;
        // The decoder reports the stored size; a 90° orientation swaps the sides after decoding,
        // but the longer side is the same either way.
        const int longer = std::max(size.width(), size.height());
        int divisor = 1;
        while (divisor < 8 && longer / (divisor * 2) >= *maxDimension)
            divisor *= 2;
        if (divisor > 1 && size.isValid()) {
            const QSize scaled((size.width() + divisor - 1) / divisor, (size.height() + divisor - 1) / divisor);
            reader.setScaledSize(scaled);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return image;
    }
    return maxDimension ? resized(image, *maxDimension) : image;
}

} // namespace plumbrook::images
