#pragma once

#include "foundation/records/ImageListItemModel.h"

#include <QImage>

#include <optional>

namespace plumbrook {

/**
 * The annotated image of a photograph: the photograph at 720 on its longer side with its
 * drawing painted over it; none when the photograph or a readable drawing is missing.
 * Synchronous and stateless; call it off the UI thread.
 */
class ImageEditingRepository
{
public:
    virtual ~ImageEditingRepository() = default;
    virtual std::optional<QImage> annotatedImage(const ImageListItemModel &record) const = 0;
};

} // namespace plumbrook
