#include "limnery/PenShape.h"

#include "Equality_p.h"
#include "Painting_p.h"
#include "limnery/ShapeGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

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
    const PenLineSegment *firstPrev = onlyLatestSegment && count >= 2 ? &m_segments[count - 2] : nullptr;

    // A line to the first midpoint, quadratics from midpoint to midpoint with
    // the segment starts as control points, and once finished a line to the
    // last point. Pieces of equal width are stroked together; a piece takes
    // the width of its last segment.
    const auto pieceOf = [&](std::size_t from, std::size_t to) {
        QPainterPath path;
        // Each piece starts where the one before ended, so pieces of one width
        // form one subpath: with round joins it covers exactly what pieces with
        // round caps would, at a fraction of the cost.
        const auto moveTo = [&path](QPointF point) {
            if (path.elementCount() == 0 || !detail::same(path.currentPosition(), point))
                path.moveTo(point);
        };
        for (std::size_t i = from; i <= to; ++i) {
            const PenLineSegment &s = m_segments[i];
            const PenLineSegment *prev = i == first ? firstPrev : &m_segments[i - 1];
            if (!prev) {
                moveTo(s.a);
                path.lineTo(count == 1 ? s.b : s.midpoint());
            } else {
                moveTo(prev->midpoint());
                path.quadTo(s.a, s.midpoint());
                if (!onlyLatestSegment && i + 1 == count && m_isFinished)
                    path.lineTo(s.b);
            }
        }
        return path;
    };

    // The numbers a piece's path is made of: where it lies in the stroke,
    // and the points of its segments and of the one before.
    thread_local std::vector<double> geometry;
    int piece = 0;
    std::size_t from = first;
    double lastWidth = m_segments[first].width;
    for (std::size_t i = first; i < count; ++i) {
        const double width = m_segments[i].width;
        const bool lastOfList = i + 1 == count;
        if (width != lastWidth || lastOfList) {
            geometry.assign({double(onlyLatestSegment), double(m_isFinished), double(count), double(from), double(i)});
            for (std::size_t j = from > first ? from - 1 : first; j <= i; ++j) {
                const PenLineSegment &s = m_segments[j];
                geometry.insert(geometry.end(), {s.a.x(), s.a.y(), s.b.x(), s.b.y()});
            }
            if (from == first && firstPrev)
                geometry.insert(geometry.end(), {firstPrev->a.x(), firstPrev->a.y(), firstPrev->b.x(), firstPrev->b.y()});
            const auto build = [&] { return pieceOf(from, i); };
            detail::strokePath(painter, this, piece++, geometry,
                               detail::solidPen(m_strokeColor, width, lineCap::round, lineJoin::round), std::cref(build));
            from = i + 1;
        }
        lastWidth = width;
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
