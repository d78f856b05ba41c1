#pragma once

#include "limnery/StandardShape.h"

namespace limnery {

/** A rectangle spanned by the drag ("Rectangle"). */
class RectShape final : public StandardShape
{
public:
    static constexpr ShapeKind staticKind = ShapeKind::Rectangle;
    ShapeKind kind() const override { return staticKind; }
    QPainterPath outline() const override;
};

} // namespace limnery
