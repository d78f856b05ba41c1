/*
 * Builds a two-point shape over one drag: the start sets both points to the press point, each move
 * updates the second point, and an end or a cancel both commit the shape to the operation stack as
 * one undoable add.
 */
#include "limnery/DrawingToolForShapeWithTwoPoints.h"

#include "limnery/DrawingOperation.h"
#include "limnery/DrawingOperationStack.h"
#include "limnery/UserSettings.h"

namespace limnery {

void DrawingToolForShapeWithTwoPoints::handleDragStart(const ToolOperationContext &context, QPointF point)
{
    // A shape of an earlier drag that never ended is dropped.
    m_shapeInProgress = makeShape();
    m_points = dynamic_cast<ShapeWithTwoPoints *>(m_shapeInProgress.get());
    Q_ASSERT(m_points);
    m_points->setA(point);
    m_points->setB(point);
    m_shapeInProgress->applyUserSettings(*context.userSettings);
}

void DrawingToolForShapeWithTwoPoints::handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity)
{
    Q_UNUSED(context);
    Q_UNUSED(velocity);
    // Moves that come without a drag start are ignored.
    if (m_shapeInProgress)
        m_points->setB(point);
}

void DrawingToolForShapeWithTwoPoints::handleDragEnd(const ToolOperationContext &context, QPointF point)
{
    finish(context, point);
}

void DrawingToolForShapeWithTwoPoints::handleDragCancel(const ToolOperationContext &context, QPointF point)
{
    finish(context, point);
}

void DrawingToolForShapeWithTwoPoints::finish(const ToolOperationContext &context, QPointF point)
{
    if (!m_shapeInProgress)
        return;
    m_points->setB(point);
    // Taken out before apply, so a later end or move finds no shape in progress and cannot add the
    // same shape twice.
    const ShapePtr shape = std::exchange(m_shapeInProgress, nullptr);
    m_points = nullptr;
    context.operationStack->apply(AddShapeOperation(shape));
}

} // namespace limnery
