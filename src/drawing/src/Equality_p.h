#pragma once

#include <QPointF>
#include <QRectF>

namespace limnery::detail {

// Exact comparisons; Qt's own operators on these types are fuzzy.
inline bool same(QPointF l, QPointF r)
{
    return l.x() == r.x() && l.y() == r.y();
}

inline bool same(const QRectF &l, const QRectF &r)
{
    return l.x() == r.x() && l.y() == r.y() && l.width() == r.width() && l.height() == r.height();
}

} // namespace limnery::detail
