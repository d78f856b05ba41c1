/*
 * Helpers that build test pictures in memory or on disk with QImage and QPainter. One helper
 * splices a hand-built EXIF APP1 segment into a Qt-encoded JPEG so that decoders see a chosen
 * orientation tag. Another writes a solid colour file whose format follows the path's suffix. A
 * third paints a gradient, adds per-pixel noise and encodes the result as a JPEG. Each call stands
 * alone and shares no state.
 */
#include "TestImages.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>

namespace plumbrook::test {

QByteArray jpegWithExifOrientation(const QImage &image, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);

    // Big-endian TIFF with one IFD entry: Orientation (0x0112), SHORT, count 1.
    QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100000000" "00000000");
    // The orientation is written high byte first, to match the big-endian byte order the header
    // declares.
    tiff[18] = static_cast<char>(orientation >> 8);
    tiff[19] = static_cast<char>(orientation & 0xff);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two length bytes but not the FF E1 marker, hence the +
    // 2.
    const int length = static_cast<int>(payload.size()) + 2;
    QByteArray app1 = QByteArray::fromHex("ffe1");
    app1.append(static_cast<char>(length >> 8));
    app1.append(static_cast<char>(length & 0xff));
    app1.append(payload);
    return jpeg.left(2) + app1 + jpeg.mid(2); // right after SOI
}

bool writeSolidImage(const QString &path, const QColor &color, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    // QImage::save picks the format from the suffix and returns false when it cannot write the
    // file.
    return image.save(path);
}

QByteArray photographJpeg(int width, int height, int quality)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(0.5, QColor(200, 180, 120));
    gradient.setColorAt(1, QColor(60, 120, 60));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    // The noise makes the picture compress like a photograph rather than like a smooth gradient.
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // bounded(24) yields 0 to 23, so the noise runs from -12 to 11.
            const int noise = static_cast<int>(random->bounded(24)) - 12;
            const QRgb p = line[x];
            // Each channel is clamped: a red of 250 plus noise 11 gives 261, which is stored as
            // 255.
            line[x] = qRgb(qBound(0, qRed(p) + noise, 255), qBound(0, qGreen(p) + noise, 255),
                           qBound(0, qBlue(p) + noise, 255));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return jpeg;
}

} // namespace plumbrook::test
