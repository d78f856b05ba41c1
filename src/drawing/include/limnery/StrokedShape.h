#pragma once

#include "limnery/LineStyle.h"
#include "limnery/Shape.h"

namespace limnery {

/**
 * The outlined kinds without a fill (line and angle): a stroke colour that
 * is always set, a width, and the cap, join and dash of the stroke.
 */
class StrokedShape : public Shape, public ShapeWithStrokeState
{
public:
    Color strokeColor() const override { return m_strokeColor; }
    void setStrokeColor(Color color) override { m_strokeColor = color; }
    double strokeWidth() const override { return m_strokeWidth; }
    void setStrokeWidth(double width) override { m_strokeWidth = width; }

    const LineStyle &lineStyle() const { return m_lineStyle; }
    LineStyle &lineStyle() { return m_lineStyle; }
    void setLineStyle(const LineStyle &style) { m_lineStyle = style; }

    /** Stroke colour (black when the settings have none) and width; cap, join and dash stay. */
    void applyUserSettings(const UserSettings &settings) override { applyStrokeSettings(settings); }
    bool equals(const Shape &other) const override;

protected:
    /** Opaque black, width 10, round cap and join, no dash. */
    StrokedShape() = default;

private:
    Color m_strokeColor = colors::black;
    double m_strokeWidth = 10.0;
    LineStyle m_lineStyle;
};

} // namespace limnery
