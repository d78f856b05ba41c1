#pragma once

#include "limnery/DrawingTool.h"

#include <QRectF>

#include <memory>
#include <optional>

namespace limnery {

class TextShape;
class TextTool;

/**
 * One drag on an edited text shape: changes the shape live while the finger
 * moves, commits one undoable operation when the drag ends and restores the
 * shape when it is cancelled. Made by the text tool at drag start; holds the
 * shape strongly and the tool weakly (without the tool it still moves and
 * turns the shape, skipping what needs the tool).
 */
class DragHandler
{
public:
    virtual ~DragHandler() = default;

    const std::shared_ptr<TextShape> &shape() const { return m_shape; }
    QPointF startPoint() const { return m_startPoint; }
    void setStartPoint(QPointF point) { m_startPoint = point; }

    virtual void handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity);
    virtual void handleDragEnd(const ToolOperationContext &context, QPointF point);
    virtual void handleDragCancel(const ToolOperationContext &context, QPointF point);

protected:
    DragHandler(std::shared_ptr<TextShape> shape, std::weak_ptr<TextTool> textTool);

    std::shared_ptr<TextShape> m_shape;
    std::weak_ptr<TextTool> m_textTool;
    QPointF m_startPoint;
};

/** Moves the text by the finger's offset; ends as one ChangeTransformOperation. */
class MoveHandler final : public DragHandler
{
public:
    MoveHandler(std::shared_ptr<TextShape> shape, std::weak_ptr<TextTool> textTool);

    void handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity) override;
    void handleDragEnd(const ToolOperationContext &context, QPointF point) override;
    void handleDragCancel(const ToolOperationContext &context, QPointF point) override;

private:
    ShapeTransform m_originalTransform;
};

/**
 * Turns the text about its centre by the angle the finger sweeps, and scales
 * it by the ratio of the finger's distances from the centre; ends as one
 * ChangeTransformOperation. The scale never drops below minimumScale.
 */
class ResizeAndRotateHandler final : public DragHandler
{
public:
    static constexpr double minimumScale = 0.05;

    ResizeAndRotateHandler(std::shared_ptr<TextShape> shape, std::weak_ptr<TextTool> textTool);

    /** The transform for the finger at a point. */
    ShapeTransform transformFor(QPointF point) const;

    void handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity) override;
    void handleDragEnd(const ToolOperationContext &context, QPointF point) override;
    void handleDragCancel(const ToolOperationContext &context, QPointF point) override;

private:
    ShapeTransform m_originalTransform;
};

/**
 * Fixes the text's wrapping width to twice the finger's distance from the
 * box's centre, less the width control, in the shape's unscaled units; ends
 * as one ChangeExplicitWidthOperation. The width becomes explicit as soon as
 * the handler exists.
 */
class ChangeWidthHandler final : public DragHandler
{
public:
    ChangeWidthHandler(std::shared_ptr<TextShape> shape, std::weak_ptr<TextTool> textTool);

    void handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity) override;
    void handleDragEnd(const ToolOperationContext &context, QPointF point) override;
    void handleDragCancel(const ToolOperationContext &context, QPointF point) override;

private:
    std::optional<double> m_originalWidth;
    QRectF m_originalBoundingRect;
};

/** A transform's change undone on cancel, shared by the move and the resize-and-rotate handlers. */
void restoreTransformAfterCancel(const ToolOperationContext &context,
                                 TextShape &shape,
                                 const ShapeTransform &original,
                                 const std::shared_ptr<TextTool> &textTool);

} // namespace limnery
