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

bool isTruncatedJpeg(QByteArrayView data)
{
    const qsizetype size = data.size();
    const auto at = [&](qsizetype i) { return quint8(data[i]); };
    if (size < 2 || at(0) != 0xFF || at(1) != 0xD8)
        return false;
    const auto isRestart = [](quint8 marker) { return marker >= 0xD0 && marker <= 0xD7; };
    qsizetype pos = 2;
    for (;;) {
        // The next marker: bytes before it are skipped as the decoder skips them, then fill bytes.
        while (pos < size && at(pos) != 0xFF)
            ++pos;
        while (pos < size && at(pos) == 0xFF)
            ++pos;
        if (pos >= size)
            return true;
        const quint8 marker = at(pos++);
        if (marker == 0xD9)
            return false; // end of image
        if (marker == 0x00 || marker == 0x01 || isRestart(marker))
            continue; // no length of its own
        if (pos + 2 > size)
            return true;
        const qsizetype length = qsizetype(at(pos)) << 8 | at(pos + 1);
        if (length < 2)
            return false; // malformed rather than cut short: the decoder says so itself
        pos += length;
        if (pos > size)
            return true;
        if (marker != 0xDA)
            continue;
        // After a start of scan, the coded data runs to a marker that is neither a stuffed zero
        // nor a restart (an embedded thumbnail's end marker lies inside its segment, skipped above).
        for (;;) {
            while (pos < size && at(pos) != 0xFF)
                ++pos;
            if (pos + 1 >= size)
                return true;
            const quint8 next = at(pos + 1);
            if (next == 0x00 || isRestart(next) || next == 0xFF) {
                ++pos;
                continue;
            }
            break;
        }
    }
}

QImage decodeImage(const QString &path, std::optional<int> maxDimension, QString *error, bool *damaged)
{
    if (damaged)
        *damaged = false;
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
    const bool isJpeg = reader.format() == "jpeg";
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return image;
    }
    // Only a file read whole can be looked through; a larger one streams from its file.
    if (damaged)
        *damaged = isJpeg && memory.isOpen() && isTruncatedJpeg(memory.data());
    return maxDimension ? resized(image, *maxDimension) : image;
}

} // namespace plumbrook::images
