/*
 * Drag handlers that move, resize and rotate, or re-width a text shape. Each one records the
 * shape's original state when it is constructed. During the drag it updates the shape live and
 * asks the weakly held text tool to refresh its frame. When the drag ends it applies one operation
 * to the operation stack that carries both the new and the original values. When the drag is
 * cancelled it puts the original state back. The base handler's three drag methods do nothing.
 */
#include "limnery/DragHandler.h"

#include "limnery/DrawingOperation.h"
#include "limnery/DrawingOperationStack.h"
#include "limnery/TextShape.h"
#include "limnery/TextTool.h"
#include "limnery/ToolSettings.h"

#include <QLineF>

#include <cmath>

namespace limnery {

namespace {

// Below this distance from the centre a finger gives no direction or ratio.
constexpr double minimumRadius = 1e-6;

} // namespace

DragHandler::DragHandler(std::shared_ptr<TextShape> shape, std::weak_ptr<TextTool> textTool)
    : m_shape(std::move(shape)), m_textTool(std::move(textTool))
{
}

// The base class ignores drag events. Subclasses override the ones they need.
void DragHandler::handleDragContinue(const ToolOperationContext &, QPointF, QPointF) {}
void DragHandler::handleDragEnd(const ToolOperationContext &, QPointF) {}
void DragHandler::handleDragCancel(const ToolOperationContext &, QPointF) {}

// Puts the transform back and marks the persistent buffer dirty so the shape is redrawn. If the
// text tool still exists and has a selected shape, its stored bounds and frame are recomputed to
// match.
void restoreTransformAfterCancel(const ToolOperationContext &context,
                                 TextShape &shape,
                                 const ShapeTransform &original,
                                 const std::shared_ptr<TextTool> &textTool)
{
    shape.setTransform(original);
    context.toolSettings->setPersistentBufferDirty(true);
    if (textTool && textTool->selectedShape()) {
        textTool->selectedShape()->setBoundingRect(textTool->computeStoredBounds());
        textTool->updateShapeFrame();
    }
}

MoveHandler::MoveHandler(std::shared_ptr<TextShape> shape, std::weak_ptr<TextTool> textTool)
    : DragHandler(std::move(shape), std::move(textTool)), m_originalTransform(m_shape->transform())
{
}

// The new transform is recomputed from the original and the total offset from m_startPoint rather
// than accumulated per move, so repeated moves do not drift.
void MoveHandler::handleDragContinue(const ToolOperationContext &, QPointF point, QPointF)
{
    m_shape->setTransform(m_originalTransform.translated(point - m_startPoint));
    if (auto tool = m_textTool.lock())
        tool->updateShapeFrame();
}

void MoveHandler::handleDragEnd(const ToolOperationContext &context, QPointF point)
{
    // The operation carries the final transform and the original one, so the whole drag becomes a
    // single undo step.
    context.operationStack->apply(
        ChangeTransformOperation(m_shape, m_originalTransform.translated(point - m_startPoint), m_originalTransform));
}

void MoveHandler::handleDragCancel(const ToolOperationContext &context, QPointF)
{
    restoreTransformAfterCancel(context, *m_shape, m_originalTransform, m_textTool.lock());
}

ResizeAndRotateHandler::ResizeAndRotateHandler(std::shared_ptr<TextShape> shape, std::weak_ptr<TextTool> textTool)
    : DragHandler(std::move(shape), std::move(textTool)), m_originalTransform(m_shape->transform())
{
}

// Rotation is the change in the pointer's angle around the transform's translation. Scale is
// multiplied by the ratio of its distances from that point. Example: starting at (10, 0) from the
// centre and now at (0, 20) adds π/2 of rotation and doubles the scale.
ShapeTransform ResizeAndRotateHandler::transformFor(QPointF point) const
{
    const ShapeTransform &o = m_originalTransform;
    const QPointF centre = o.translation;
    const QPointF from = m_startPoint - centre;
    const QPointF to = point - centre;
    const double fromRadius = std::hypot(from.x(), from.y());
    // A drag that starts on the centre has neither a direction nor a distance to compare with.
    if (!(fromRadius >= minimumRadius) || !std::isfinite(fromRadius))
        return o;
    ShapeTransform result = o;
    const double toRadius = std::hypot(to.x(), to.y());
    // A pointer sitting on the centre has no direction, so the original rotation is kept.
    if (toRadius >= minimumRadius)
        result.rotation = o.rotation + (std::atan2(to.y(), to.x()) - std::atan2(from.y(), from.x()));
    double scale = o.scale * toRadius / fromRadius;
    if (!std::isfinite(scale))
        scale = o.scale;
    // A scale near zero is held at minimumScale with the original's sign, so the shape never
    // collapses or flips.
    if (std::abs(scale) < minimumScale)
        scale = std::copysign(minimumScale, o.scale);
    result.scale = scale;
    return result;
}

void ResizeAndRotateHandler::handleDragContinue(const ToolOperationContext &, QPointF point, QPointF)
{
    m_shape->setTransform(transformFor(point));
    if (auto tool = m_textTool.lock())
        tool->updateShapeFrame();
}

void ResizeAndRotateHandler::handleDragEnd(const ToolOperationContext &context, QPointF point)
{
    context.operationStack->apply(ChangeTransformOperation(m_shape, transformFor(point), m_originalTransform));
}

void ResizeAndRotateHandler::handleDragCancel(const ToolOperationContext &context, QPointF)
{
    restoreTransformAfterCancel(context, *m_shape, m_originalTransform, m_textTool.lock());
}

ChangeWidthHandler::ChangeWidthHandler(std::shared_ptr<TextShape> shape, std::weak_ptr<TextTool> textTool)
    : DragHandler(std::move(shape), std::move(textTool))
    , m_originalWidth(m_shape->explicitWidth())
    , m_originalBoundingRect(m_shape->boundingRect())
{
    // With no explicit width, the current box width becomes explicit so the drag starts from what
    // is shown. m_originalWidth keeps the optional for undo and cancel.
    m_shape->setExplicitWidth(m_originalWidth.value_or(m_originalBoundingRect.width()));
}

void ChangeWidthHandler::handleDragContinue(const ToolOperationContext &, QPointF point, QPointF)
{
    const std::shared_ptr<TextTool> tool = m_textTool.lock();
    if (!tool)
        return;
    // Measured in the shape's unscaled units from the box's centre; rotation plays no part.
    const QPointF centre = m_shape->boundingRect().center() + m_shape->transform().translation;
    const double control = tool->editingView().changeWidthControlWidth();
    double scale = std::abs(m_shape->transform().scale);
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1.0;
    // Example: a distance of 60, a control width of 20 and a scale of 2 give (60 − 10) · 2 / 2 =
    // 50.
    const double width = (QLineF(point, centre).length() - control / 2) * 2 / scale;
    // A non-finite width is ignored, so the last valid width stays.
    if (std::isfinite(width))
        m_shape->setExplicitWidth(width);
    // The stored bounds depend on the new width, so they are recomputed before the frame is
    // refreshed.
    if (tool->selectedShape()) {
        tool->selectedShape()->setBoundingRect(tool->computeStoredBounds());
        tool->updateShapeFrame();
    }
}

void ChangeWidthHandler::handleDragEnd(const ToolOperationContext &context, QPointF)
{
    // Records the original optional width and bounds next to the new ones, so undo can restore "no
    // explicit width".
    context.operationStack->apply(ChangeExplicitWidthOperation(
        m_shape, m_originalWidth, m_originalBoundingRect, m_shape->explicitWidth(), m_shape->boundingRect()));
}

void ChangeWidthHandler::handleDragCancel(const ToolOperationContext &context, QPointF)
{
    // Restores the optional as it was, possibly empty, together with the original bounds.
    m_shape->setExplicitWidth(m_originalWidth);
    m_shape->setBoundingRect(m_originalBoundingRect);
    context.toolSettings->setPersistentBufferDirty(true);
    if (auto tool = m_textTool.lock())
        tool->updateShapeFrame();
}

} // namespace limnery
