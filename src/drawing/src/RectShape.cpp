/*
 * Gives a rectangle shape an outline made of its rectangle.
 */
#include "limnery/RectShape.h"

namespace limnery {

QPainterPath RectShape::outline() const
{
    QPainterPath path;
    path.addRect(rect());
    return path;
}

} // namespace limnery
