#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <optional>

namespace plumbrook {

/**
 * Image helpers shared by the store, the thumbnails and the report. One point is one pixel.
 * All are pure functions, safe on any thread; keep them off the UI thread for large images.
 */
namespace images {

/** The longer side of a photograph that becomes a new issue. */
inline constexpr int newIssueMaxDimension = 1440;

/** The largest photograph decoded at full size, in pixels: phone cameras stay well below. */
inline constexpr qint64 maxPhotographPixels = 200'000'000;

/** The reason given for a photograph above maxPhotographPixels. */
QString photographTooLargeMessage();

/**
 * The image unchanged when neither side exceeds `maxDimension`; otherwise scaled by
 * min(max / width, max / height) with smooth filtering, so the longer side becomes `maxDimension`.
 */
QImage resized(const QImage &image, int maxDimension);

/** A compression quality in 0…1 as a JPEG writer quality in 0…100 (1.0 is 100, 0.8 is 80). */
int jpegQuality(double compressionQuality);

/** JPEG bytes at `compressionQuality` (0…1); empty when the image cannot be encoded. */
QByteArray encodeJpeg(const QImage &image, double compressionQuality);

/**
 * Whether a JPEG stream ends before its end-of-image marker: a file cut short. Its decoder then
 * gives the whole picture, grey below the part it could read, and no error. False for data that
 * does not start as a JPEG.
 */
bool isTruncatedJpeg(QByteArrayView data);

/**
 * Decodes an image file with its EXIF orientation applied. With `maxDimension`, a large JPEG is
 * decoded at a reduced scale inside the decoder (never below `maxDimension` on its longer side)
 * and then resized exactly. Photographs up to maxPhotographPixels decode at any size (the
 * reader's default allocation limit would refuse a 35 MP one); larger ones are refused before
 * decoding, with photographTooLargeMessage(). Returns a null image when the file cannot be read.
 * `damaged`, when given, tells whether a picture was read from a file cut short (isTruncatedJpeg).
 */
QImage decodeImage(const QString &path, std::optional<int> maxDimension = std::nullopt,
                   QString *error = nullptr, bool *damaged = nullptr);

} // namespace images
} // namespace plumbrook
