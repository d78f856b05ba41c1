/*
 * Draws a straight line between two points, optionally ending in a filled triangular arrowhead
 * past the second point. The same head geometry feeds both painting and the painted bounds, so the
 * two agree. Equality adds both endpoints and the arrow style to the stroked state.
 */
#include "limnery/LineShape.h"

#include "Equality_p.h"
#include "Painting_p.h"
#include "limnery/ShapeGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace limnery {

// Returns one name whatever the style; it is the only name arrowStyleFromText reads back.
QString LineShape::arrowStyleText(ArrowStyle)
{
    return QStringLiteral("standard");
}

std::optional<LineShape::ArrowStyle> LineShape::arrowStyleFromText(QStringView text)
{
    if (text == u"standard")
        return ArrowStyle::Standard;
    return std::nullopt;
}

QRectF LineShape::boundingRect() const
{
    // Covers only the endpoints grown by half the stroke; the arrowhead is counted by
    // ownPaintedBounds.
    return grownByHalfStroke(twoPointRect(m_a, m_b), strokeWidth());
}

// The tip lies two stroke widths past m_b along the line, and the back corners four widths from
// the tip, pi/8 either side of the reversed direction. With width 2 and a horizontal line ending
// at (10,0), the tip is at (14,0). Equal endpoints give atan2(0,0) = 0, so the head points along
// +x.
std::array<QPointF, 3> LineShape::arrowhead() const
{
    const double w = strokeWidth();
    const double theta = std::atan2(m_b.y() - m_a.y(), m_b.x() - m_a.x());
    const QPointF tip = m_b + 2 * w * QPointF(std::cos(theta), std::sin(theta));
    const double spread = std::numbers::pi / 8;
    const double back1 = theta + spread + std::numbers::pi;
    const double back2 = theta - spread + std::numbers::pi;
    return {tip,
            tip + 4 * w * QPointF(std::cos(back1), std::sin(back1)),
            tip + 4 * w * QPointF(std::cos(back2), std::sin(back2))};
}

QRectF LineShape::ownPaintedBounds() const
{
    QRectF box = detail::boundsOf({m_a, m_b});
    if (m_arrowStyle) {
        const std::array<QPointF, 3> head = arrowhead();
        box = box.united(detail::boundsOf({head[0], head[1], head[2]}));
    }
    // The padding covers half the width, the miter or square-cap allowance and a pixel of
    // antialiasing.
    const double reach = detail::strokeReach(strokeWidth(), lineStyle());
    return box.adjusted(-reach, -reach, reach, reach);
}

void LineShape::render(QPainter &painter) const
{
    // Every path below is drawn between transform().begin and ShapeTransform::end.
    transform().begin(painter);
    detail::prepare(painter);
    QPainterPath line(m_a);
    line.lineTo(m_b);
    detail::strokePath(painter, line, detail::strokePen(strokeColor(), strokeWidth(), lineStyle()));
    // The head is filled in the stroke colour rather than stroked, so a dash pattern never breaks
    // its edge.
    if (m_arrowStyle) {
        const std::array<QPointF, 3> head = arrowhead();
        QPainterPath path(head[0]);
        path.lineTo(head[1]);
        path.lineTo(head[2]);
        path.closeSubpath();
        path.setFillRule(Qt::WindingFill);
        painter.fillPath(path, strokeColor().toQColor());
    }
    ShapeTransform::end(painter);
}

bool LineShape::equals(const Shape &other) const
{
    if (!StrokedShape::equals(other))
        return false;
    const auto &o = static_cast<const LineShape &>(other);
    return detail::same(m_a, o.m_a) && detail::same(m_b, o.m_b) && m_arrowStyle == o.m_arrowStyle;
}

} // namespace limnery
