#pragma once

#include "limnery/DrawingTool.h"

namespace limnery {

class ShapeWithTwoPoints;

/**
 * Base of the tools that make a shape spanned by one drag (line, arrow,
 * rectangle, ellipse, star, triangle, pentagon). The shape follows the
 * finger and joins the drawing as one AddShapeOperation when the drag ends
 * or is cancelled; a tap makes a shape whose two points coincide.
 */
class DrawingToolForShapeWithTwoPoints : public DrawingTool
{
public:
    enum class State { Idle, Dragging };

    State state() const { return m_shapeInProgress ? State::Dragging : State::Idle; }
    /** The shape being dragged; not in the drawing until the drag ends. */
    const ShapePtr &shapeInProgress() const { return m_shapeInProgress; }

    void handleDragStart(const ToolOperationContext &context, QPointF point) override;
    void handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity) override;
    void handleDragEnd(const ToolOperationContext &context, QPointF point) override;
    void handleDragCancel(const ToolOperationContext &context, QPointF point) override;
    void apply(const ToolOperationContext &context, UserSettings &userSettings) override;
    void renderShapeInProgress(QPainter &painter) override;

protected:
    DrawingToolForShapeWithTwoPoints() = default;
    /** A new shape of the tool's kind with that kind's defaults; it must have two points. */
    virtual ShapePtr makeShape() const = 0;

private:
    void finish(const ToolOperationContext &context, QPointF point);

    ShapePtr m_shapeInProgress;
    ShapeWithTwoPoints *m_points = nullptr;
};

} // namespace limnery
