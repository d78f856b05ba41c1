#pragma once

#include "limnery/StrokedShape.h"

namespace limnery {

/** Two legs meeting at the vertex b, an arc between them and a label with the angle in whole degrees ("Angle"). */
class AngleShape final : public StrokedShape, public ShapeWithThreePoints
{
public:
    static constexpr ShapeKind staticKind = ShapeKind::Angle;
    static constexpr double arcRadius = 24.0;
    static constexpr double labelDistance = 44.0;
    static constexpr double labelOffset = 7.0;
    static constexpr double labelFontSize = 14.0;

    ShapeKind kind() const override { return staticKind; }

    QPointF a() const override { return m_a; }
    void setA(QPointF point) override { m_a = point; }
    QPointF b() const override { return m_b; }
    void setB(QPointF point) override { m_b = point; }
    QPointF c() const override { return m_c; }
    void setC(QPointF point) override { m_c = point; }
    double strokeWidth() const override { return StrokedShape::strokeWidth(); }
    void setStrokeWidth(double width) override { StrokedShape::setStrokeWidth(width); }
    /** The three-point rectangle grown by half the stroke width; arc and label are not part of it. */
    QRectF boundingRect() const override;
    void render(QPainter &painter) const override;
    bool equals(const Shape &other) const override;

    /** The angle at b, law of cosines, truncated to 0...180; 0 when a leg has no length. */
    static int angleInDegrees(QPointF a, QPointF b, QPointF c);

    /** Directions in radians from the vertex: start towards a, signed sweep in [-pi, pi) towards c. */
    struct Arc
    {
        double start = 0.0;
        double sweep = 0.0;
    };
    /** None while a equals c (the first leg is still being drawn): then neither arc nor label is drawn. */
    std::optional<Arc> arc() const;
    /** The label's text: the degrees followed by the degree sign. */
    QString labelText() const;
    /** Top-left corner of the label: 44 along the arc's bisector, pulled back 7 on both axes. */
    QPointF labelOrigin() const;

protected:
    QRectF ownPaintedBounds() const override;

private:
    QPointF m_a;
    QPointF m_b;
    QPointF m_c;
};

} // namespace limnery
