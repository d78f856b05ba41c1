#pragma once

#include "limnery/ShapeTransform.h"

#include <QPointF>
#include <QRectF>

namespace limnery {

/** The normalised rectangle spanned by two points. */
QRectF twoPointRect(QPointF a, QPointF b);
/** The square anchored at a that extends towards b, its side the smaller of the two distances. */
QRectF squareRect(QPointF a, QPointF b);
/** The smallest rectangle holding three points. */
QRectF threePointRect(QPointF a, QPointF b, QPointF c);
/** The rectangle grown by half the stroke width on every side; an inverted result is empty. */
QRectF grownByHalfStroke(const QRectF &rect, double strokeWidth);
/** The axis-aligned box around the rectangle's four corners after the transform. */
QRectF mappedBoundingBox(const QRectF &rect, const ShapeTransform &transform);
/** Half-open containment: minX <= x < maxX and minY <= y < maxY; an empty rectangle holds nothing. */
bool containsPoint(const QRectF &rect, QPointF point);

} // namespace limnery
