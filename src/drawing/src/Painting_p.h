#pragma once

#include "limnery/Color.h"
#include "limnery/LineStyle.h"

#include <QPainterPath>
#include <QPen>

#include <functional>
#include <memory>
#include <span>

class QPainter;

namespace limnery {
class TextLayout;
}

namespace limnery::detail {

/** A pen with the stored cap, join and (when both parts are set) dash, in absolute drawing units. */
QPen strokePen(const Color &color, double width, const LineStyle &style);
/** The same pen without a dash (for a solid stroke of the same width and ends). */
QPen solidPen(const Color &color, double width, std::int32_t capStyle, std::int32_t joinStyle);

/**
 * How far a stroke may reach beyond its path: half the width, times the
 * miter limit for miter joins and times the square root of 2 for square
 * caps, plus a pixel for antialiasing.
 */
double strokeReach(double width, const LineStyle &style);
/** The smallest rectangle holding the points. */
QRectF boundsOf(std::initializer_list<QPointF> points);

/** Antialiased painting for every shape. */
void prepare(QPainter &painter);

/**
 * Whether a stroke with the pen along a closed outline, painted after a fill
 * of that outline, paints over at full coverage every pixel that an
 * antialiased fill and an aliased one could leave different: those within a
 * pixel and a half of the outline. Then the fill may skip antialiasing, at
 * a fraction of its cost, with the very same pixels in the end.
 */
bool strokeHidesFillEdge(const QPainter &painter, const QPen &pen);

/**
 * While one is alive on a thread, shapes painted on that thread reuse the
 * stroke outlines and text layouts they prepared in earlier scopes there, as
 * long as their geometry is unchanged: a renderer painting the same document
 * frame after frame sets them up once. Each thread has a cache of its own
 * (nothing is shared between painting threads); it is trimmed to what the
 * last scope used when it grows too large. Scopes nest.
 */
class PreparedGeometryScope
{
public:
    PreparedGeometryScope();
    ~PreparedGeometryScope();
    PreparedGeometryScope(const PreparedGeometryScope &) = delete;
    PreparedGeometryScope &operator=(const PreparedGeometryScope &) = delete;
};

/**
 * QPainter::strokePath, with the same pixels. Within a scope a solid pen's
 * outline comes from the thread's cache when the path, pen and scale match.
 */
void strokePath(QPainter &painter, const QPainterPath &path, const QPen &pen);
/**
 * strokePath of the path that `build` makes from `geometry`, which must hold
 * every number the path depends on. Within a scope, the outline made for the
 * same owner and part is reused while the geometry and the pen are the same,
 * without building the path again.
 */
void strokePath(QPainter &painter, const void *owner, int part, std::span<const double> geometry, const QPen &pen,
                const std::function<QPainterPath()> &build);
/** A layout of the text, shared with earlier paints on this thread when in a scope. */
std::shared_ptr<const TextLayout> textLayout(const QString &text, const QString &fontName, double fontSize,
                                             double width);

} // namespace limnery::detail
