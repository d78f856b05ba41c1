#pragma once

#include <QImage>
#include <QSizeF>

#include <optional>

class QPainter;

namespace limnery {

class Drawing;

/**
 * Paints every shape in order, scaled from the drawing's size to the target
 * size on each axis, on the calling thread. Paints nothing when either size
 * has no area. For painting into a painter of one's own (a canvas); render()
 * is faster for many shapes.
 */
void drawShapes(QPainter &painter, const Drawing &drawing, QSizeF targetSize);

/**
 * The drawing alone, at size (the drawing's own when none), in an ARGB32
 * premultiplied image of size * scale pixels whose device pixel ratio is
 * scale (a scale of 0 or less means 1). None when the drawing or the size has
 * no area or the image cannot be made.
 *
 * Reentrant, callable from any thread; the drawing must not change during the
 * call. Shapes outside the image are skipped. Much work on a large image is
 * split into bands of rows painted on the threads of
 * QThreadPool::globalInstance() that are free at the time (never waiting for
 * one); with none free it is one pass on the calling thread. The bands give
 * the pixels of one pass but for rounding in straight strokes that cross a
 * band's edge (a few levels at most). Each painting thread keeps the stroke
 * outlines and text layouts of the shapes it painted, and reuses them while a
 * shape is unchanged, so rendering an unchanged document again costs mostly
 * its pixels.
 */
std::optional<QImage> render(const Drawing &drawing, std::optional<QSizeF> size = std::nullopt, double scale = 1.0);

/**
 * The drawing composited over an image (a photograph), at the image's size in
 * device-independent pixels; the shapes are scaled to it on each axis. The
 * shapes are drawn into an image of their own first, so an eraser stroke
 * clears the annotation only and the photograph shows through. A null image
 * gives the drawing alone at its own size. None as for render().
 */
std::optional<QImage> renderOver(const Drawing &drawing, const QImage &image, double scale = 1.0);

} // namespace limnery
