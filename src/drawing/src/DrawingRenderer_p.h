#pragma once

#include <QImage>
#include <QSizeF>

namespace limnery {
class Drawing;
}

namespace limnery::detail {

enum class PaintMethod {
    /** Bands on free threads when there is enough work, one pass on the calling thread otherwise. */
    Automatic,
    /** Every shape straight onto the image, in order, on the calling thread. */
    Direct,
    /** Bands of rows on free pool threads, whatever the amount of work (the calling thread paints the rest). */
    Banded,
};

/**
 * Clears the image (sized target * scale in device pixels) and paints the
 * drawing's shapes into it, scaled to target. Shapes outside the image are
 * skipped. Whichever the method and however many threads helped, the pixels
 * are those of painting every shape in order in one pass, but for rounding
 * where Qt clips a straight stroke to a band.
 */
void paintShapes(QImage &image, const Drawing &drawing, QSizeF target, double scale,
                 PaintMethod method = PaintMethod::Automatic);

} // namespace limnery::detail
