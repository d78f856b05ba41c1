#pragma once

#include "limnery/DrawingTool.h"
#include "limnery/PenShape.h"

#include <QImage>

namespace limnery {

/**
 * Freehand strokes ("Pen"): builds a PenShape while the finger moves,
 * previews it in an image of its own (drawn opaque, shown at the colour's
 * opacity, so a translucent stroke does not darken where it crosses itself)
 * and commits it as one AddShapeOperation when the touch ends, is cancelled
 * or was a tap (a dot). Can thin the stroke with the finger's speed.
 */
class PenTool : public DrawingTool
{
public:
    enum class State { Idle, Stroking };

    PenTool() = default;

    QString name() const override { return QStringLiteral("Pen"); }

    State state() const { return m_shapeInProgress ? State::Stroking : State::Idle; }
    const std::shared_ptr<PenShape> &shapeInProgress() const { return m_shapeInProgress; }
    bool velocityBasedWidth() const { return m_velocityBasedWidth; }
    void setVelocityBasedWidth(bool on) { m_velocityBasedWidth = on; }

    void handleDragStart(const ToolOperationContext &context, QPointF point) override;
    void handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity) final;
    void handleDragEnd(const ToolOperationContext &context, QPointF point) final;
    void handleDragCancel(const ToolOperationContext &context, QPointF point) final;
    void renderShapeInProgress(QPainter &painter) override;

private:
    // Drag end and cancel alike: the stroke is committed as one undo step.
    void commit(const ToolOperationContext &context);

    std::shared_ptr<PenShape> m_shapeInProgress;
    bool m_velocityBasedWidth = false;
    QPointF m_lastVelocity;
    QImage m_shapeInProgressBuffer;
    double m_alpha = 0.0;
};

/**
 * A pen whose strokes clear pixels ("Eraser"). Progressive: each move clears
 * only its newest piece of the canvas's transient image, which keeps the
 * earlier pieces cleared. It clears the drawing's own pixels, never the
 * photograph under the drawing.
 */
class EraserTool final : public PenTool
{
public:
    EraserTool() = default;

    QString name() const override { return QStringLiteral("Eraser"); }
    bool isProgressive() const override { return true; }

    void handleTap(const ToolOperationContext &context, QPointF point) override;
    void handleDragStart(const ToolOperationContext &context, QPointF point) override;
    void renderShapeInProgress(QPainter &painter) override;
};

} // namespace limnery
