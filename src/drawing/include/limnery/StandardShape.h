#pragma once

#include "limnery/LineStyle.h"
#include "limnery/Shape.h"

#include <QPainterPath>

namespace limnery {

/**
 * The closed shapes drawn by dragging from corner to corner (rectangle,
 * ellipse, star, polygon): the same fields, defaults, reading, writing and
 * drawing; each kind gives its outline and may give its own bounding rectangle.
 */
class StandardShape : public Shape, public ShapeWithStandardState, public ShapeWithTwoPoints
{
public:
    QPointF a() const override { return m_a; }
    void setA(QPointF point) override { m_a = point; }
    QPointF b() const override { return m_b; }
    void setB(QPointF point) override { m_b = point; }

    std::optional<Color> strokeColor() const override { return m_strokeColor; }
    void setStrokeColor(std::optional<Color> color) override { m_strokeColor = color; }
    std::optional<Color> fillColor() const override { return m_fillColor; }
    void setFillColor(std::optional<Color> color) override { m_fillColor = color; }
    double strokeWidth() const override { return m_strokeWidth; }
    void setStrokeWidth(double width) override { m_strokeWidth = width; }

    const LineStyle &lineStyle() const { return m_lineStyle; }
    LineStyle &lineStyle() { return m_lineStyle; }
    void setLineStyle(const LineStyle &style) { m_lineStyle = style; }

    QRectF rect() const;
    QRectF squareRect() const;

    /** The rectangle grown by half the stroke width (star and polygon use their square instead). */
    QRectF boundingRect() const override;
    /** The outline that is filled, in the shape's own coordinates. */
    virtual QPainterPath outline() const = 0;
    /**
     * The path that is stroked: the outline, unless the kind traces parts of
     * it more than once, which only a dashed stroke shows.
     */
    virtual QPainterPath strokedPath(bool dashed) const;

    void render(QPainter &painter) const override;
    /** Stroke colour, fill colour and width from the settings; a colour of none stays none. */
    void applyUserSettings(const UserSettings &settings) override;
    bool equals(const Shape &other) const override;

protected:
    /** a = b = (0, 0), opaque black stroke, transparent fill, width 10, round cap and join, no dash. */
    StandardShape() = default;
    QRectF ownPaintedBounds() const override;

private:
    QPointF m_a;
    QPointF m_b;
    std::optional<Color> m_strokeColor = colors::black;
    std::optional<Color> m_fillColor = colors::clear;
    double m_strokeWidth = 10.0;
    LineStyle m_lineStyle;
};

} // namespace limnery
