/*
 * Builds regular polygons on a circle: polygonPoints spaces the vertices evenly by angle,
 * polygonPath joins them into a closed path, and a shape's outline fits that polygon inside its
 * square.
 */
#include "limnery/NgonShape.h"

#include <cmath>
#include <numbers>

namespace limnery {

QRectF NgonShape::boundingRect() const
{
    return squareRect();
}

std::vector<QPointF> NgonShape::polygonPoints(std::int64_t sides, QPointF center, double radius, double rotation)
{
    std::vector<QPointF> points;
    // An invalid side count gives no points, and polygonPath then returns an empty path.
    if (!isValidSides(sides))
        return points;
    points.reserve(std::size_t(sides + 1));
    const double step = (360.0 / double(sides)) * std::numbers::pi / 180.0;
    const double turn = rotation * std::numbers::pi / 180.0;
    // The loop runs sides + 1 times, so the first vertex repeats at the end; 4 sides at rotation
    // 90 give angles of -90, 0, 90, 180 and 270 degrees.
    for (std::int64_t i = 0; i <= sides; ++i) {
        const double angle = step * double(i) - turn;
        points.emplace_back(center.x() + radius * std::cos(angle), center.y() + radius * std::sin(angle));
    }
    return points;
}

QPainterPath NgonShape::polygonPath(std::int64_t sides, QPointF center, double radius, double rotation)
{
    const std::vector<QPointF> points = polygonPoints(sides, center, radius, rotation);
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points.front());
    for (const QPointF &point : points)
        path.lineTo(point);
    path.closeSubpath();
    return path;
}

QPainterPath NgonShape::outline() const
{
    const QRectF square = squareRect();
    // A radius of half the width less half the stroke keeps the stroke at the vertices inside the
    // square; rotation 90 puts the first vertex straight above the center in y-down coordinates.
    return polygonPath(m_sides, square.center(), (square.width() - strokeWidth()) * 0.5, 90.0);
}

bool NgonShape::equals(const Shape &other) const
{
    return StandardShape::equals(other) && m_sides == static_cast<const NgonShape &>(other).m_sides;
}

} // namespace limnery
