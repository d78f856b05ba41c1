/*
 * Shared behaviour of shapes defined by two drag points a and b. Their box spans the two points,
 * and their bounds are that box grown by half the stroke. Rendering fills, then strokes, the
 * outline a subclass supplies, all under the shape's transform.
 */
#include "limnery/StandardShape.h"

#include "Equality_p.h"
#include "Painting_p.h"
#include "limnery/ShapeGeometry.h"

#include <QPainter>

namespace limnery {

QRectF StandardShape::rect() const
{
    return twoPointRect(m_a, m_b);
}

QRectF StandardShape::squareRect() const
{
    return limnery::squareRect(m_a, m_b);
}

QRectF StandardShape::boundingRect() const
{
    return grownByHalfStroke(rect(), m_strokeWidth);
}

// The dashed flag is ignored here; a subclass may return a different path for dashed strokes.
QPainterPath StandardShape::strokedPath(bool) const
{
    return outline();
}

QRectF StandardShape::ownPaintedBounds() const
{
    // Without a stroke colour, only a one-unit margin is added around the outline's control
    // points.
    const double reach = m_strokeColor ? detail::strokeReach(m_strokeWidth, m_lineStyle) : 1.0;
    return outline().controlPointRect().adjusted(-reach, -reach, reach, reach);
}

void StandardShape::render(QPainter &painter) const
{
    // With neither colour set, nothing is drawn and the painter is left untouched. The fill goes
    // first so the stroke lies on top.
    if (!m_fillColor && !m_strokeColor)
        return;
    transform().begin(painter);
    detail::prepare(painter);
    if (m_fillColor) {
        QPainterPath path = outline();
        path.setFillRule(Qt::WindingFill);
        painter.fillPath(path, m_fillColor->toQColor());
    }
    if (m_strokeColor) {
        detail::strokePath(painter, strokedPath(m_lineStyle.isDashed()),
                           detail::strokePen(*m_strokeColor, m_strokeWidth, m_lineStyle));
    }
    ShapeTransform::end(painter);
}

void StandardShape::applyUserSettings(const UserSettings &settings)
{
    applyStandardSettings(settings);
}

bool StandardShape::equals(const Shape &other) const
{
    if (!Shape::equals(other))
        return false;
    // The cast is sound because Shape::equals has already matched the kinds.
    const auto &o = static_cast<const StandardShape &>(other);
    return detail::same(m_a, o.m_a) && detail::same(m_b, o.m_b)
        && m_strokeColor == o.m_strokeColor && m_fillColor == o.m_fillColor && m_strokeWidth == o.m_strokeWidth
        && m_lineStyle == o.m_lineStyle;
}

} // namespace limnery
