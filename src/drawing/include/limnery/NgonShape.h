#pragma once

#include "limnery/StandardShape.h"

#include <cstdint>
#include <vector>

namespace limnery {

/** A regular polygon inscribed in the dragged square ("Ngon"); the triangle and pentagon tools make it. */
class NgonShape final : public StandardShape
{
public:
    static constexpr ShapeKind staticKind = ShapeKind::Ngon;
    /** The range of sides that a document may hold; others make the element malformed. */
    static constexpr std::int64_t minSides = 3;
    static constexpr std::int64_t maxSides = 1000;

    explicit NgonShape(std::int64_t sides) : m_sides(sides) {}

    ShapeKind kind() const override { return staticKind; }

    std::int64_t sides() const { return m_sides; }
    void setSides(std::int64_t sides) { m_sides = sides; }
    static bool isValidSides(std::int64_t sides) { return sides >= minSides && sides <= maxSides; }

    /** The square itself, not grown by the stroke width. */
    QRectF boundingRect() const override;
    /** Radius (side - strokeWidth) / 2, first corner straight up; empty when sides is out of range. */
    QPainterPath outline() const override;
    bool equals(const Shape &other) const override;

    /** n + 1 vertices (the last repeats the first); rotation in degrees; empty when sides is out of range. */
    static std::vector<QPointF> polygonPoints(std::int64_t sides, QPointF center, double radius, double rotation);
    static QPainterPath polygonPath(std::int64_t sides, QPointF center, double radius, double rotation);

private:
    std::int64_t m_sides;
};

} // namespace limnery
