/*
 * The outline is the ellipse inscribed in the shape's rect.
 */
#include "limnery/EllipseShape.h"

namespace limnery {

QPainterPath EllipseShape::outline() const
{
    QPainterPath path;
    path.addEllipse(rect());
    return path;
}

} // namespace limnery
