#pragma once

#include <QPointF>
#include <QTransform>

class QPainter;

namespace limnery {

/**
 * Places a shape in the drawing: a point is scaled about the origin, then
 * rotated (radians, +x towards +y), then translated.
 */
struct ShapeTransform
{
    QPointF translation{0.0, 0.0};
    double rotation = 0.0;
    double scale = 1.0;

    static constexpr ShapeTransform identity() { return {}; }

    /** Exact comparison, as the document's "transform" key is left out only for the exact identity. */
    bool isIdentity() const
    {
        return translation.x() == 0.0 && translation.y() == 0.0 && rotation == 0.0 && scale == 1.0;
    }

    QTransform affineTransform() const;
    QPointF map(QPointF point) const { return affineTransform().map(point); }

    ShapeTransform translated(QPointF offset) const { return {translation + offset, rotation, scale}; }
    ShapeTransform rotated(double angle) const { return {translation, rotation + angle, scale}; }
    ShapeTransform scaled(double factor) const { return {translation, rotation, scale * factor}; }

    /** Saves the painter's state and concatenates this transform; pair with end(). */
    void begin(QPainter &painter) const;
    static void end(QPainter &painter);

    /** All four numbers compared exactly (QPointF's own == is fuzzy). */
    friend bool operator==(const ShapeTransform &l, const ShapeTransform &r)
    {
        return l.translation.x() == r.translation.x() && l.translation.y() == r.translation.y()
            && l.rotation == r.rotation && l.scale == r.scale;
    }
};

} // namespace limnery
