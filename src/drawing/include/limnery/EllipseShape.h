#pragma once

#include "limnery/StandardShape.h"

namespace limnery {

/** The ellipse inscribed in the dragged rectangle ("Ellipse"). */
class EllipseShape final : public StandardShape
{
public:
    static constexpr ShapeKind staticKind = ShapeKind::Ellipse;
    ShapeKind kind() const override { return staticKind; }
    QPainterPath outline() const override;
};

} // namespace limnery
