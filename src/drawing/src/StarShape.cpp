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

namespace {

// From the first valley, out to each tip from the given one on and back to
// the valley after it.
QPainterPath trace(const StarShape::Points &p, std::size_t firstTip)
{
    QPainterPath path;
    path.moveTo(p.valleys[0]);
    for (std::size_t i = firstTip; i < 6; ++i) {
        path.lineTo(p.tips[i]);
        path.lineTo(p.valleys[i]);
    }
    path.closeSubpath();
    return path;
}

} // namespace

QPainterPath StarShape::path(const QRectF &square, double strokeWidth)
{
    return trace(points(square, strokeWidth), 0);
}

QPainterPath StarShape::outline() const
{
    // The traced path without its first spike (the last tip is the first
    // again): the same area, and for a solid stroke the same pixels, at less cost.
    return trace(points(squareRect(), strokeWidth()), 1);
}

QPainterPath StarShape::strokedPath(bool dashed) const
{
    return dashed ? path(squareRect(), strokeWidth()) : outline();
}

} // namespace limnery
