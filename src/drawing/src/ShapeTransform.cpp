#include "limnery/ShapeTransform.h"

#include <QPainter>

#include <cmath>

namespace limnery {

QTransform ShapeTransform::affineTransform() const
{
    // Built directly rather than through QTransform::rotate, which snaps
    // certain angles and works in degrees.
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    return QTransform(scale * c, scale * s, -scale * s, scale * c, translation.x(), translation.y());
}

void ShapeTransform::begin(QPainter &painter) const
{
    painter.save();
    if (!isIdentity())
        painter.setTransform(affineTransform(), true);
}

void ShapeTransform::end(QPainter &painter)
{
    painter.restore();
}

} // namespace limnery
