/*
 * Rectangle helpers that shapes use for their bounds and hit tests. They build boxes from two or
 * three points, fit a square to a drag, grow a box by half a stroke, map it through a shape
 * transform and test points half-open.
 */
#include "limnery/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace limnery {

QRectF twoPointRect(QPointF a, QPointF b)
{
    const double x = std::min(a.x(), b.x());
    const double y = std::min(a.y(), b.y());
    return {x, y, std::max(a.x(), b.x()) - x, std::max(a.y(), b.y()) - y};
}

QRectF squareRect(QPointF a, QPointF b)
{
    // The square takes the shorter drag side and grows from a toward b. For example, a=(10,10) and
    // b=(4,30) give side 6, x=4 and y=10, so the result is (4,10,6,6).
    const double side = std::min(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
    const double x = b.x() < a.x() ? a.x() - side : a.x();
    const double y = b.y() < a.y() ? a.y() - side : a.y();
    return {x, y, side, side};
}

QRectF threePointRect(QPointF a, QPointF b, QPointF c)
{
    const double minX = std::min({a.x(), b.x(), c.x()});
    const double minY = std::min({a.y(), b.y(), c.y()});
    const double maxX = std::max({a.x(), b.x(), c.x()});
    const double maxY = std::max({a.y(), b.y(), c.y()});
    return {minX, minY, maxX - minX, maxY - minY};
}

QRectF grownByHalfStroke(const QRectF &rect, double strokeWidth)
{
    const double half = strokeWidth * 0.5;
    const QRectF grown = rect.normalized().adjusted(-half, -half, half, half);
    // A stroke width negative enough to invert the rect returns an empty rect instead.
    if (grown.width() < 0 || grown.height() < 0)
        return {};
    return grown;
}

QRectF mappedBoundingBox(const QRectF &rect, const ShapeTransform &transform)
{
    return transform.affineTransform().mapRect(rect.normalized());
}

bool containsPoint(const QRectF &rect, QPointF point)
{
    // The negated tests also reject NaN sizes. The right and bottom edges are excluded.
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return false;
    return rect.left() <= point.x() && point.x() < rect.right() && rect.top() <= point.y()
        && point.y() < rect.bottom();
}

} // namespace limnery
