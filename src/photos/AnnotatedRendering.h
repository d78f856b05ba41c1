#pragma once

#include "foundation/repositories/ImageEditingRepository.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace limnery {
class Drawing;
}

namespace plumbrook {

class FileUtility;

/** The length of an annotated image's longer side: in pixels for a thumbnail, in points for a picture drawn at a scale. */
inline constexpr int annotatedImageDimension = 720;

/** The least scale pictures are drawn at: a desktop's screen of scale 1 would give pictures too coarse to read. */
inline constexpr double minimumPictureScale = 2.0;

/**
 * The scale, in pixels a point, at which the report's and the viewer's pictures are drawn: the
 * main screen's, never below minimumPictureScale. UI thread.
 */
double pictureScale();

/**
 * The image scaled on each axis so that its longer side is exactly `dimension` pixels (smaller
 * images are enlarged). A null image stays null. Pure; safe on any thread.
 */
QImage normalizedForAnnotation(const QImage &image, int dimension = annotatedImageDimension);

/**
 * The image with the drawing painted over it, at the image's pixel size: the drawing's own size
 * is scaled onto the image on each axis independently. The shapes are painted on a transparent
 * layer that is then composited over the photograph, so an eraser clears strokes, never the
 * photograph. A drawing without area paints nothing (the image comes back unchanged).
 * Pure; safe on any thread.
 */
QImage renderedWith(const QImage &image, const limnery::Drawing &drawing);

/**
 * Whether stored drawings are read strictly (an unknown shape fails the whole document) or
 * leniently (it is skipped). Off until the annotation editor first opens; it then stays on.
 * Thread-safe.
 */
bool strictShapeDecoding();
void setStrictShapeDecoding(bool strict);

/**
 * The photograph at `photoPath` with the drawing `drawingJson` painted over it, `dimension`
 * pixels on its longer side: decoded no larger than needed, the drawing read strictly or not as
 * strictShapeDecoding() says. None when the photograph does not load or the drawing does not
 * read. Call it off the UI thread.
 */
std::optional<QImage> annotatedPhotograph(const QString &photoPath, const QByteArray &drawingJson, int dimension);

/**
 * The annotated image of a photograph: Documents/images/<file name> at 720 on its longer side
 * with Documents/annotations/<base name>.annot painted over it, in `files`' folders. Only the
 * file name of the record's location is used. Stateless; call it off the UI thread.
 */
class ImageEditingRepositoryImpl : public ImageEditingRepository
{
public:
    explicit ImageEditingRepositoryImpl(const FileUtility &files)
        : m_files(files)
    {
    }

    std::optional<QImage> annotatedImage(const ImageListItemModel &record) const override;

private:
    const FileUtility &m_files;
};

} // namespace plumbrook
