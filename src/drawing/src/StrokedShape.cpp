/*
 * Stroked-shape equality. The base check matches kind first, so the following cast only meets the
 * same kind.
 */
#include "limnery/StrokedShape.h"

namespace limnery {

bool StrokedShape::equals(const Shape &other) const
{
    if (!Shape::equals(other))
        return false;
    const auto &o = static_cast<const StrokedShape &>(other);
    return m_strokeColor == o.m_strokeColor && m_strokeWidth == o.m_strokeWidth && m_lineStyle == o.m_lineStyle;
}

} // namespace limnery
