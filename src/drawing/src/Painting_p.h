#pragma once

#include "limnery/Color.h"
#include "limnery/LineStyle.h"

#include <QPainterPath>
#include <QPen>

class QPainter;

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

} // namespace limnery::detail
