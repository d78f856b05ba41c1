#pragma once

#include "limnery/DrawingToolForShape.h"

namespace limnery {

class ShapeWithTwoPoints;

/**
 * Base of the tools that make a shape spanned by one drag (line, arrow,
 * rectangle, ellipse, star, triangle, pentagon). The shape follows the
 * finger and joins the drawing as one AddShapeOperation when the drag ends
 * or is cancelled; a tap makes a shape whose two points coincide.
 */
class DrawingToolForShapeWithTwoPoints : public DrawingToolForShape
{
public:
    enum class State { Idle, Dragging };

    State state() const { return m_shapeInProgress ? State::Dragging : State::Idle; }

    void handleDragStart(const ToolOperationContext &context, QPointF point) override;
    void handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity) override;
    void handleDragEnd(const ToolOperationContext &context, QPointF point) override;
    void handleDragCancel(const ToolOperationContext &context, QPointF point) override;

protected:
    DrawingToolForShapeWithTwoPoints() = default;

private:
    void finish(const ToolOperationContext &context, QPointF point);

    ShapeWithTwoPoints *m_points = nullptr;
};

} // namespace limnery
