#include "limnery/StarShape.h"

#include <cmath>
#include <numbers>

namespace limnery {

namespace {

constexpr int pointCount = 5;
constexpr double stepDegrees = 360.0 / pointCount;
constexpr double valleyStartDegrees = 54.0;
// Half a step in whole degrees, as the original integer arithmetic gave it.
constexpr double tipStartDegrees = valleyStartDegrees + double((360 / pointCount) / 2);

std::array<QPointF, 6> circlePoints(QPointF centre, double radius, double startDegrees)
{
    std::array<QPointF, 6> points;
    const double start = startDegrees * std::numbers::pi / 180.0;
    const double step = stepDegrees * std::numbers::pi / 180.0;
    for (int i = 0; i < 6; ++i) {
        const int k = pointCount - i;
        const double angle = start + k * step;
        points[std::size_t(i)] = {centre.x() - radius * std::cos(angle), centre.y() - radius * std::sin(angle)};
    }
    return points;
}

} // namespace

QRectF StarShape::boundingRect() const
{
    return squareRect();
}

StarShape::Points StarShape::points(const QRectF &square, double strokeWidth)
{
    const QPointF centre = square.center();
    const double r = (square.width() - strokeWidth) * 0.25;
    return {circlePoints(centre, r, valleyStartDegrees), circlePoints(centre, r * 2.5, tipStartDegrees)};
}

QPainterPath StarShape::path(const QRectF &square, double strokeWidth)
{
    const Points p = points(square, strokeWidth);
    QPainterPath path;
    path.moveTo(p.valleys[0]);
    for (std::size_t i = 0; i < 6; ++i) {
        path.lineTo(p.tips[i]);
        path.lineTo(p.valleys[i]);
    }
    path.closeSubpath();
    return path;
}

QPainterPath StarShape::outline() const
{
    // The traced path without its first spike and its last, repeated edge:
    // the same area, and for a solid stroke the same pixels, at less cost.
    const Points p = points(squareRect(), strokeWidth());
    QPainterPath star;
    star.moveTo(p.valleys[0]);
    for (std::size_t i = 1; i < 6; ++i) {
        star.lineTo(p.tips[i]);
        star.lineTo(p.valleys[i]);
    }
    star.closeSubpath();
    return star;
}

QPainterPath StarShape::strokedPath(bool dashed) const
{
    return dashed ? path(squareRect(), strokeWidth()) : outline();
}

} // namespace limnery
