#pragma once

#include <QImage>
#include <QSizeF>

namespace limnery {
class Drawing;
}

namespace limnery::detail {

enum class PaintMethod {
    /** Layered for many shapes on a large image, direct otherwise; always the same for the same input. */
    Automatic,
    /** Every shape straight onto the image, in order, on the calling thread. */
    Direct,
    /** Each shape into a layer of its own on free pool threads, the layers composited in order. */
    Layered,
};

/**
 * Clears the image (sized target * scale in device pixels) and paints the
 * drawing's shapes into it, scaled to target.
 */
void paintShapes(QImage &image, const Drawing &drawing, QSizeF target, double scale,
                 PaintMethod method = PaintMethod::Automatic);

} // namespace limnery::detail
