#include "limnery/DrawingToolForShapeWithThreePoints.h"

#include "limnery/Drawing.h"
#include "limnery/DrawingOperation.h"
#include "limnery/DrawingOperationStack.h"
#include "limnery/UserSettings.h"

#include <algorithm>

namespace limnery {

void DrawingToolForShapeWithThreePoints::deactivate(const ToolOperationContext &context)
{
    // While the drawing is replaced the context holds the new drawing and still the old stack.
    if (m_shapeInProgress && context.operationStack->drawing() != context.drawing)
        clear();
}

void DrawingToolForShapeWithThreePoints::handleDragStart(const ToolOperationContext &context, QPointF point)
{
    switch (m_state) {
    case State::Idle:
    case State::FirstLeg:
        m_shapeInProgress = makeShape();
        m_points = dynamic_cast<ShapeWithThreePoints *>(m_shapeInProgress.get());
        Q_ASSERT(m_points);
        m_points->setA(point);
        m_points->setB(point);
        m_points->setC(point);
        m_shapeInProgress->applyUserSettings(*context.userSettings);
        m_state = State::FirstLeg;
        break;
    case State::WaitingForSecondLeg:
    case State::SecondLeg:
        m_points->setC(point);
        m_state = State::SecondLeg;
        break;
    }
}

void DrawingToolForShapeWithThreePoints::handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity)
{
    Q_UNUSED(context);
    Q_UNUSED(velocity);
    switch (m_state) {
    case State::Idle:
        break;
    case State::FirstLeg:
        m_points->setB(point);
        break;
    case State::WaitingForSecondLeg:
    case State::SecondLeg:
        m_points->setC(point);
        break;
    }
}

void DrawingToolForShapeWithThreePoints::handleDragEnd(const ToolOperationContext &context, QPointF point)
{
    finish(context, point);
}

void DrawingToolForShapeWithThreePoints::handleDragCancel(const ToolOperationContext &context, QPointF point)
{
    finish(context, point);
}

void DrawingToolForShapeWithThreePoints::finish(const ToolOperationContext &context, QPointF point)
{
    switch (m_state) {
    case State::Idle:
        return;
    case State::FirstLeg:
        // The first leg is part of the drawing, and undoable, until the second comes.
        m_state = State::WaitingForSecondLeg;
        m_points->setB(point);
        context.operationStack->apply(AddShapeOperation(m_shapeInProgress));
        return;
    case State::WaitingForSecondLeg:
    case State::SecondLeg:
        m_points->setC(point);
        commitWholeShape(context);
        clear();
        return;
    }
}

void DrawingToolForShapeWithThreePoints::commitWholeShape(const ToolOperationContext &context)
{
    DrawingOperationStack &stack = *context.operationStack;
    const ShapePtr &shape = m_shapeInProgress;
    const auto *topAdd = stack.canUndo() ? dynamic_cast<const AddShapeOperation *>(stack.undoStack().back().get())
                                         : nullptr;
    if (topAdd && topAdd->shape() == shape) {
        // Fold the first leg's step into the whole shape's.
        stack.undo();
        stack.apply(AddShapeOperation(shape));
        return;
    }
    const std::vector<ShapePtr> &shapes = context.drawing->shapes();
    if (std::find(shapes.begin(), shapes.end(), shape) != shapes.end()) {
        // Another step came after the first leg: that leg's step now holds the
        // whole shape, and adding it again would put it in the drawing twice.
        context.drawing->update(shape);
        return;
    }
    // The first leg was undone: the whole shape is a step of its own.
    stack.apply(AddShapeOperation(shape));
}

void DrawingToolForShapeWithThreePoints::clear()
{
    m_state = State::Idle;
    m_shapeInProgress = nullptr;
    m_points = nullptr;
}

} // namespace limnery
