/*
 * Computes the geometry and painting of an angle shape whose vertex is m_b and whose two legs run
 * to m_a and m_c. arc() gives the start direction of leg b→a and the signed sweep to leg b→c.
 * render uses it for the small arc at the vertex, and labelOrigin uses it to put the degree label
 * on the arc's bisector. ownPaintedBounds uses it to decide whether the arc and label add to the
 * painted area. angleInDegrees applies the law of cosines to squared leg lengths and falls back to
 * atan2 directions when those squares overflow.
 */
#include "limnery/AngleShape.h"

#include "Equality_p.h"
#include "Painting_p.h"
#include "limnery/ShapeGeometry.h"
#include "limnery/TextLayout.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace limnery {

namespace {

constexpr double pi = std::numbers::pi;

double degrees(double radians)
{
    return radians * 180.0 / pi;
}

// The signed difference e - s brought into [-pi, pi).
double sweepBetween(double s, double e)
{
    double d = e - s;
    // Example: s at 170° (about 2.967) and e at -170° give d of about -5.934, which is below -pi,
    // so 2pi is added to get 0.349 (20°), the short way round.
    if (d >= pi)
        d -= 2 * pi;
    else if (d < -pi)
        d += 2 * pi;
    return d;
}

double squaredLength(QPointF p)
{
    return p.x() * p.x() + p.y() * p.y();
}

} // namespace

QRectF AngleShape::boundingRect() const
{
    return grownByHalfStroke(threePointRect(m_a, m_b, m_c), strokeWidth());
}

// Law of cosines: sqrt(4·ab2·bc2) is 2·|ab|·|bc|. For a=(1,0), b=(0,0), c=(0,1) the values are
// ab2=1, bc2=1 and ac2=2, so the quotient is 0 and acos gives 90.
int AngleShape::angleInDegrees(QPointF a, QPointF b, QPointF c)
{
    const double ab2 = squaredLength(b - a);
    const double bc2 = squaredLength(b - c);
    const double ac2 = squaredLength(c - a);
    // A leg of zero length has no direction, so the angle is reported as 0 rather than dividing by
    // zero.
    if (ab2 == 0 || bc2 == 0)
        return 0;
    double value;
    const double quotient = (ab2 + bc2 - ac2) / std::sqrt(4 * ab2 * bc2);
    if (std::isfinite(quotient)) {
        // Rounding can put the quotient just outside [-1, 1] for legs in one line.
        value = degrees(std::acos(std::clamp(quotient, -1.0, 1.0)));
    } else {
        // Squares too large for a double: the angle between the legs' directions.
        const double s = std::atan2(a.y() - b.y(), a.x() - b.x());
        const double e = std::atan2(c.y() - b.y(), c.x() - b.x());
        value = std::abs(degrees(sweepBetween(s, e)));
    }
    // Written as a negated comparison so that a NaN value, from NaN coordinates, also returns 0.
    if (!(value >= 0))
        return 0;
    // The int conversion truncates, so 89.9 becomes 89 and the label never shows more than 180.
    return int(std::min(value, 180.0));
}

std::optional<AngleShape::Arc> AngleShape::arc() const
{
    // When a and c coincide there is no arc, so render draws only the legs and ownPaintedBounds
    // leaves out the arc and label.
    if (detail::same(m_a, m_c))
        return std::nullopt;
    const double s = std::atan2(m_a.y() - m_b.y(), m_a.x() - m_b.x());
    const double e = std::atan2(m_c.y() - m_b.y(), m_c.x() - m_b.x());
    return Arc{s, sweepBetween(s, e)};
}

QString AngleShape::labelText() const
{
    return QString::number(angleInDegrees(m_a, m_b, m_c)) + QChar(0x00B0);
}

QPointF AngleShape::labelOrigin() const
{
    // A default Arc is used when there is no arc; every call in this file comes after arc() has
    // succeeded.
    const Arc a = arc().value_or(Arc{});
    // Example: start 0 and sweep π/2 give a bisector at π/4. The origin goes labelDistance along
    // it, then labelOffset up and left.
    const double bisector = a.start + a.sweep / 2;
    return {m_b.x() + labelDistance * std::cos(bisector) - labelOffset,
            m_b.y() + labelDistance * std::sin(bisector) - labelOffset};
}

QRectF AngleShape::ownPaintedBounds() const
{
    // The legs are stroked at full width, but the arc is stroked at half width, so its reach uses
    // strokeWidth() / 2.
    const double legReach = detail::strokeReach(strokeWidth(), lineStyle());
    QRectF box = detail::boundsOf({m_a, m_b, m_c}).adjusted(-legReach, -legReach, legReach, legReach);
    if (arc()) {
        const double arcReach = arcRadius + detail::strokeReach(strokeWidth() / 2, lineStyle());
        box = box.united(QRectF(m_b.x() - arcReach, m_b.y() - arcReach, 2 * arcReach, 2 * arcReach));
        // No glyph of the label is wider than the font size, nor does a line reach twice its height.
        const QPointF origin = labelOrigin();
        box = box.united(QRectF(origin.x() - 2, origin.y() - 2, labelText().size() * labelFontSize + 4,
                                2 * labelFontSize + 4));
    }
    return box;
}

void AngleShape::render(QPainter &painter) const
{
    transform().begin(painter);
    detail::prepare(painter);
    // Two separate segments, so the vertex gets no join.
    QPainterPath legs(m_a);
    legs.lineTo(m_b);
    legs.moveTo(m_b);
    legs.lineTo(m_c);
    detail::strokePath(painter, legs, detail::strokePen(strokeColor(), strokeWidth(), lineStyle()));

    if (const std::optional<Arc> a = arc()) {
        const QRectF circle(m_b.x() - arcRadius, m_b.y() - arcRadius, 2 * arcRadius, 2 * arcRadius);
        // Qt's angles grow counter-clockwise on screen, ours clockwise (y points down).
        QPainterPath arcPath;
        arcPath.arcMoveTo(circle, -degrees(a->start));
        arcPath.arcTo(circle, -degrees(a->start), -degrees(a->sweep));
        detail::strokePath(painter, arcPath, detail::strokePen(strokeColor(), strokeWidth() / 2, lineStyle()));

        const TextLayout label(labelText(), QString(), labelFontSize, 1e6);
        label.draw(painter, labelOrigin(), 1e6, strokeColor());
    }
    // Pairs with transform().begin above, and every path through render reaches it.
    ShapeTransform::end(painter);
}

bool AngleShape::equals(const Shape &other) const
{
    // Only after the base comparison passes is other read as an AngleShape and its three points
    // compared.
    if (!StrokedShape::equals(other))
        return false;
    const auto &o = static_cast<const AngleShape &>(other);
    return detail::same(m_a, o.m_a) && detail::same(m_b, o.m_b) && detail::same(m_c, o.m_c);
}

} // namespace limnery
