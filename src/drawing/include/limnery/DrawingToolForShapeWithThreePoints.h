#pragma once

#include "limnery/DrawingToolForShape.h"

namespace limnery {

class ShapeWithThreePoints;

/**
 * Base of the tools that make a shape of three points in two drags (the
 * angle): the first drag runs from a to the vertex b and adds the shape with
 * its first leg, the second places c. The whole shape ends as one undo step.
 */
class DrawingToolForShapeWithThreePoints : public DrawingToolForShape
{
public:
    enum class State { Idle, FirstLeg, WaitingForSecondLeg, SecondLeg };

    State state() const { return m_state; }
    /** 0 before the first leg is finished, 1 after it. */
    int dragEndCount() const { return m_state == State::WaitingForSecondLeg || m_state == State::SecondLeg ? 1 : 0; }

    /**
     * A shape waiting for its second leg survives a change of tool; it is
     * dropped when the canvas's drawing is replaced, so it never carries
     * over into another document.
     */
    void deactivate(const ToolOperationContext &context) override;
    void handleDragStart(const ToolOperationContext &context, QPointF point) override;
    void handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity) override;
    void handleDragEnd(const ToolOperationContext &context, QPointF point) override;
    void handleDragCancel(const ToolOperationContext &context, QPointF point) override;

protected:
    DrawingToolForShapeWithThreePoints() = default;

private:
    void finish(const ToolOperationContext &context, QPointF point);
    // Puts the finished shape in the drawing as one step with its first leg.
    void commitWholeShape(const ToolOperationContext &context);
    void clear();

    State m_state = State::Idle;
    ShapeWithThreePoints *m_points = nullptr;
};

} // namespace limnery
