/*
 * Turns a photograph and a stored drawing into one annotated image. annotatedPhotograph reads the
 * drawing, strictly or leniently according to a process-wide flag. It decodes the photograph near
 * the wanted size, normalizes it so its longer side is exactly that size, and paints the drawing
 * over it with renderedWith. The repository implementation locates a record's photograph and
 * annotation file and calls it at 720 pixels. pictureScale gives the screen-dependent scale that
 * callers use to size pictures.
 */
#include "photos/AnnotatedRendering.h"

#include "foundation/files/FileUtility.h"
#include "foundation/images/ImageProcessing.h"

#include <limnery/Drawing.h>
#include <limnery/DrawingJson.h>
#include <limnery/DrawingRenderer.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <atomic>
#include <cmath>

namespace plumbrook {

namespace {

// Atomic because the editor sets it while drawing jobs on other threads read it.
std::atomic<bool> s_strictShapeDecoding{false};

bool hasArea(QSizeF size)
{
    // Rejects NaN and infinite sides as well as zero or negative ones, so renderedWith returns the
    // image untouched instead of mapping the drawing from a size without area.
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

} // namespace

double pictureScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double screenScale = screen ? screen->devicePixelRatio() : 1.0;
    // With no screen the scale counts as 1. A NaN, infinite or sub-2 ratio gives 2, so a 3× screen
    // gives 3 and a 1× desktop gives 2.
    return std::isfinite(screenScale) ? std::max(minimumPictureScale, screenScale) : minimumPictureScale;
}

QImage normalizedForAnnotation(const QImage &image, int dimension)
{
    if (image.isNull() || dimension <= 0)
        return image;
    const double width = image.width();
    const double height = image.height();
    QSize size;
    // Example with dimension 720: a 4000×3000 image becomes 720×540 (3000 × 720 / 4000), and a
    // 3000×4000 image becomes 540×720. The max(1, …) keeps the shorter side from rounding to 0.
    if (height >= width)
        size = QSize(std::max(1, int(std::lround(width * dimension / height))), dimension);
    else
        size = QSize(dimension, std::max(1, int(std::lround(height * dimension / width))));
    // An image already at the target size is not resampled. The ratio is reset to 1 either way, so
    // its size reads as plain pixels.
    QImage result = image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.setDevicePixelRatio(1.0);
    return result;
}

QImage renderedWith(const QImage &image, const limnery::Drawing &drawing)
{
    if (image.isNull() || !hasArea(drawing.size()))
        return image;
    const QSizeF target(image.width(), image.height());
    // The layer is rendered at the photograph's pixel size with scale 1. A failed render returns
    // the photograph unannotated.
    const std::optional<QImage> layer = limnery::render(drawing, target, 1.0);
    if (!layer)
        return image;
    // Converted to a 32-bit format the painter draws into, keeping an alpha channel only when the
    // source has one.
    QImage result = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                  : QImage::Format_RGB32);
    result.setDevicePixelRatio(1.0);
    QPainter painter(&result);
    painter.drawImage(QRectF(QPointF(0, 0), target), *layer);
    painter.end();
    return result;
}

bool strictShapeDecoding()
{
    return s_strictShapeDecoding.load();
}

void setStrictShapeDecoding(bool strict)
{
    s_strictShapeDecoding.store(strict);
}

std::optional<QImage> annotatedPhotograph(const QString &photoPath, const QByteArray &drawingJson, int dimension)
{
    const limnery::ReadOptions options{strictShapeDecoding() ? limnery::DecodingMode::Strict
                                                             : limnery::DecodingMode::Lenient};
    // The drawing is parsed before the photograph is decoded, so a drawing that does not read
    // costs no image decode.
    auto drawing = limnery::readDrawing(drawingJson, options);
    if (!drawing)
        return std::nullopt;
    // Decoding shrinks a large JPEG inside the decoder; normalising then sets the exact size.
    const QImage photograph = images::decodeImage(photoPath, dimension);
    if (photograph.isNull())
        return std::nullopt;
    return renderedWith(normalizedForAnnotation(photograph, dimension), **drawing);
}

std::optional<QImage> ImageEditingRepositoryImpl::annotatedImage(const ImageListItemModel &record) const
{
    if (!record.location)
        return std::nullopt;
    // Only the file name is kept and checked, so whatever folder the location names, the
    // photograph is looked up in the images folder.
    const QString fileName = QFileInfo(record.location->path()).fileName();
    if (!FileUtility::isPlainFileName(fileName))
        return std::nullopt;
    const QString photoPath = m_files.documentPath(FileUtility::imagesFolder, fileName);
    if (!QFileInfo::exists(photoPath))
        return std::nullopt;
    // Any failure on the way (no location, an odd name, a missing photograph, an annotation that
    // will not open or read) gives none rather than an unannotated photograph.
    QFile file(m_files.annotationPath(FileUtility::baseName(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return annotatedPhotograph(photoPath, bytes, annotatedImageDimension);
}

} // namespace plumbrook
