#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace plumbrook::test {

/** A JPEG of `image` carrying an EXIF orientation tag (1 to 8). */
QByteArray jpegWithExifOrientation(const QImage &image, quint16 orientation);

/** Writes a solid image of `color` to `path` in the format of its suffix. */
bool writeSolidImage(const QString &path, const QColor &color, int width, int height);

/** A photograph-like JPEG of width × height (noise over gradients, so it compresses like a photo). */
QByteArray photographJpeg(int width, int height, int quality = 90);

} // namespace plumbrook::test
