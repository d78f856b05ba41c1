#pragma once

#include "limnery/Shape.h"

#include <vector>

namespace limnery {

/** One straight piece of a pen stroke with its own width. */
struct PenLineSegment
{
    QPointF a;
    QPointF b;
    double width = 0.0;

    QPointF midpoint() const { return {(a.x() + b.x()) / 2.0, (a.y() + b.y()) / 2.0}; }

    friend bool operator==(const PenLineSegment &l, const PenLineSegment &r)
    {
        return l.a.x() == r.a.x() && l.a.y() == r.a.y() && l.b.x() == r.b.x() && l.b.y() == r.b.y()
            && l.width == r.width;
    }
};

/**
 * A freehand stroke drawn as a smooth curve through its segments' midpoints
 * ("Pen"). An eraser stroke clears pixels of the image it is drawn into.
 */
class PenShape final : public Shape, public ShapeWithStrokeState
{
public:
    static constexpr ShapeKind staticKind = ShapeKind::Pen;

    ShapeKind kind() const override { return staticKind; }

    /** False while the stroke is drawn: no closing line, and no dot without segments. */
    bool isFinished() const { return m_isFinished; }
    void setFinished(bool finished) { m_isFinished = finished; }
    QPointF start() const { return m_start; }
    void setStart(QPointF point) { m_start = point; }
    Color strokeColor() const override { return m_strokeColor; }
    void setStrokeColor(Color color) override { m_strokeColor = color; }
    /** The nominal width: the dot's diameter, the bounding rectangle's growth and the base of speed-based widths. */
    double strokeWidth() const override { return m_strokeWidth; }
    void setStrokeWidth(double width) override { m_strokeWidth = width; }
    const std::vector<PenLineSegment> &segments() const { return m_segments; }
    void setSegments(std::vector<PenLineSegment> segments) { m_segments = std::move(segments); }
    void addSegment(const PenLineSegment &segment) { m_segments.push_back(segment); }
    bool isEraser() const { return m_isEraser; }
    void setEraser(bool eraser) { m_isEraser = eraser; }

    /** Start and every segment end, grown by half the stroke width. */
    QRectF boundingRect() const override;
    void render(QPainter &painter) const override { render(painter, false); }
    /** Only the newest piece, for a tool that accumulates its preview. */
    void renderLatestSegment(QPainter &painter) const { render(painter, true); }
    void render(QPainter &painter, bool onlyLatestSegment) const;
    void applyUserSettings(const UserSettings &settings) override;
    bool equals(const Shape &other) const override;

protected:
    QRectF ownPaintedBounds() const override;

private:
    bool m_isFinished = true;
    QPointF m_start;
    Color m_strokeColor = colors::black;
    double m_strokeWidth = 10.0;
    std::vector<PenLineSegment> m_segments;
    bool m_isEraser = false;
};

} // namespace limnery
