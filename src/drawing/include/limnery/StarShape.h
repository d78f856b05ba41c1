#pragma once

#include "limnery/StandardShape.h"

#include <array>

namespace limnery {

/** A five-pointed star standing in the dragged square ("Star"); its tips may reach beyond the square. */
class StarShape final : public StandardShape
{
public:
    static constexpr ShapeKind staticKind = ShapeKind::Star;
    ShapeKind kind() const override { return staticKind; }

    /** The square itself, not grown by the stroke width. */
    QRectF boundingRect() const override;
    /** The star, each edge once. */
    QPainterPath outline() const override;
    /** A dashed stroke follows path(), which traces the edge to the top tip three times. */
    QPainterPath strokedPath(bool dashed) const override;

    struct Points
    {
        std::array<QPointF, 6> valleys; // radius r from 54 degrees, k = 5 down to 0
        std::array<QPointF, 6> tips;    // radius 2.5 r from 90 degrees
    };
    /** r = (side - strokeWidth) / 4; negative r mirrors the star through its centre. */
    static Points points(const QRectF &square, double strokeWidth);
    /** Out to the top tip and back, then around the star, ending on the edge it began with. */
    static QPainterPath path(const QRectF &square, double strokeWidth);
};

} // namespace limnery
