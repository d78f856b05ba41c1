#pragma once

#include "foundation/repositories/ImageEditingRepository.h"

#include <QImage>

namespace limnery {
class Drawing;
}

namespace plumbrook {

class FileUtility;

/** The length, in pixels, of an annotated image's longer side. */
inline constexpr int annotatedImageDimension = 720;

/**
 * The image scaled on each axis so that its longer side is exactly 720 pixels (smaller images are
 * enlarged). A null image stays null. Pure; safe on any thread.
 */
QImage normalizedForAnnotation(const QImage &image);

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
