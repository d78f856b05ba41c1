#pragma once

#include "limnery/StrokedShape.h"

#include <array>

namespace limnery {

/** A straight line from a to b, with an optional filled arrowhead at b ("Line"; the arrow tool's shape too). */
class LineShape final : public StrokedShape, public ShapeWithTwoPoints
{
public:
    static constexpr ShapeKind staticKind = ShapeKind::Line;

    /** Stored as its raw text; "standard" is the only style. */
    enum class ArrowStyle { Standard };
    static QString arrowStyleText(ArrowStyle style);
    static std::optional<ArrowStyle> arrowStyleFromText(QStringView text);

    ShapeKind kind() const override { return staticKind; }

    QPointF a() const override { return m_a; }
    void setA(QPointF point) override { m_a = point; }
    QPointF b() const override { return m_b; }
    void setB(QPointF point) override { m_b = point; }
    double strokeWidth() const override { return StrokedShape::strokeWidth(); }
    void setStrokeWidth(double width) override { StrokedShape::setStrokeWidth(width); }
    std::optional<ArrowStyle> arrowStyle() const { return m_arrowStyle; }
    void setArrowStyle(std::optional<ArrowStyle> style) { m_arrowStyle = style; }

    /** The two-point rectangle grown by half the stroke width; the arrowhead is not part of it. */
    QRectF boundingRect() const override;
    void render(QPainter &painter) const override;
    bool equals(const Shape &other) const override;

    /** Tip (2w beyond b), then the two wings (4w back from the tip, 22.5 degrees either side). */
    std::array<QPointF, 3> arrowhead() const;

protected:
    QRectF ownPaintedBounds() const override;

private:
    QPointF m_a;
    QPointF m_b;
    std::optional<ArrowStyle> m_arrowStyle;
};

} // namespace limnery
