#include "limnery/PenShape.h"

#include "Equality_p.h"
#include "Painting_p.h"
#include "limnery/ShapeGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace limnery {

QRectF PenShape::boundingRect() const
{
    double minX = m_start.x();
    double minY = m_start.y();
    double maxX = minX;
    double maxY = minY;
    for (const PenLineSegment &segment : m_segments) {
        minX = std::min(minX, segment.b.x());
        minY = std::min(minY, segment.b.y());
        maxX = std::max(maxX, segment.b.x());
        maxY = std::max(maxY, segment.b.y());
    }
    return grownByHalfStroke(QRectF(minX, minY, maxX - minX, maxY - minY), m_strokeWidth);
}

QRectF PenShape::ownPaintedBounds() const
{
    // The curves lie within their control points: the start and every segment's ends.
    double minX = m_start.x();
    double minY = m_start.y();
    double maxX = minX;
    double maxY = minY;
    double widest = std::abs(m_strokeWidth);
    for (const PenLineSegment &segment : m_segments) {
        for (const QPointF &p : {segment.a, segment.b}) {
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
        widest = std::max(widest, std::abs(segment.width));
    }
    const double reach = detail::strokeReach(widest, LineStyle{}); // round caps and joins
    return QRectF(minX, minY, maxX - minX, maxY - minY).adjusted(-reach, -reach, reach, reach);
}

void PenShape::render(QPainter &painter, bool onlyLatestSegment) const
{
    transform().begin(painter);
    detail::prepare(painter);
    if (m_isEraser)
        painter.setCompositionMode(QPainter::CompositionMode_Clear);

    if (m_segments.empty()) {
        if (m_isFinished) {
            const double radius = std::abs(m_strokeWidth) / 2;
            QPainterPath dot;
            dot.addEllipse(m_start, radius, radius);
            painter.fillPath(dot, m_strokeColor.toQColor());
        }
        ShapeTransform::end(painter);
        return;
    }

    const std::size_t count = m_segments.size();
    const std::size_t first = onlyLatestSegment ? count - 1 : 0;
    const PenLineSegment *prev = onlyLatestSegment && count >= 2 ? &m_segments[count - 2] : nullptr;
    double lastWidth = m_segments.front().width;
    QPainterPath path;
    auto stroke = [&](double width) {
        detail::strokePath(painter, path, detail::solidPen(m_strokeColor, width, lineCap::round, lineJoin::round));
        path.clear();
    };

    // Each piece starts where the one before ended, so pieces of one width
    // form one subpath: with round joins it covers exactly what pieces with
    // round caps would, at a fraction of the cost.
    auto moveTo = [&path](QPointF point) {
        if (path.elementCount() == 0 || !detail::same(path.currentPosition(), point))
            path.moveTo(point);
    };

    // A line to the first midpoint, quadratics from midpoint to midpoint with
    // the segment starts as control points, and once finished a line to the
    // last point. Pieces of equal width are stroked together.
    for (std::size_t i = first; i < count; ++i) {
        const PenLineSegment &s = m_segments[i];
        const bool lastOfList = i + 1 == count;
        if (!prev) {
            moveTo(s.a);
            path.lineTo(count == 1 ? s.b : s.midpoint());
        } else {
            moveTo(prev->midpoint());
            path.quadTo(s.a, s.midpoint());
            if (!onlyLatestSegment && lastOfList && m_isFinished)
                path.lineTo(s.b);
        }
        if (s.width != lastWidth) {
            stroke(s.width);
            if (lastOfList)
                break;
        }
        if (lastOfList) {
            stroke(s.width);
            break;
        }
        prev = &s;
        lastWidth = s.width;
    }
    ShapeTransform::end(painter);
}

void PenShape::applyUserSettings(const UserSettings &settings)
{
    applyStrokeSettings(settings);
}

bool PenShape::equals(const Shape &other) const
{
    if (!Shape::equals(other))
        return false;
    const auto &o = static_cast<const PenShape &>(other);
    return m_isFinished == o.m_isFinished && detail::same(m_start, o.m_start) && m_strokeColor == o.m_strokeColor
        && m_strokeWidth == o.m_strokeWidth && m_segments == o.m_segments && m_isEraser == o.m_isEraser;
}

} // namespace limnery
