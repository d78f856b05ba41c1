/*
 * Collects a freehand stroke while dragging and, when the drag ends or is cancelled, adds it to
 * the drawing through the operation stack. Each move appends a segment from the last point,
 * optionally with a speed-dependent width. The preview builds up in a device-sized image that
 * receives only the newest segment per render and is shown at the stroke colour's opacity.
 * EraserTool follows the same flow with the shape marked as an eraser, drawing its newest segment
 * straight onto the painter.
 */
#include "limnery/PenTool.h"

#include "limnery/DrawingOperation.h"
#include "limnery/DrawingOperationStack.h"
#include "limnery/LimneryUtilities.h"
#include "limnery/UserSettings.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace limnery {

namespace {

// A velocity with any non-finite component becomes zero, which penWidth treats as standing still.
QPointF finiteOrZero(QPointF v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) ? v : QPointF();
}

} // namespace

void PenTool::handleDragStart(const ToolOperationContext &context, QPointF point)
{
    const UserSettings &settings = *context.userSettings;
    // Without a stroke colour the stroke is black, shown opaque.
    m_alpha = settings.strokeColor() ? settings.strokeColor()->alpha : 1.0;
    // Resetting keeps the previous stroke's speed out of this stroke's first width, and clearing
    // the image makes the first preview start transparent.
    m_lastVelocity = QPointF();
    m_shapeInProgressBuffer = QImage();
    m_shapeInProgress = std::make_shared<PenShape>();
    m_shapeInProgress->setStart(point);
    m_shapeInProgress->setFinished(false);
    // Drawn opaque into the preview, which is shown at the colour's own opacity.
    m_shapeInProgress->setStrokeColor(settings.strokeColor().value_or(colors::black).withAlpha(1.0));
    m_shapeInProgress->setStrokeWidth(settings.strokeWidth());
}

void PenTool::handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity)
{
    Q_UNUSED(context);
    if (!m_shapeInProgress)
        return;
    PenShape &shape = *m_shapeInProgress;
    const std::vector<PenLineSegment> &segments = shape.segments();
    // Each segment starts where the last ended, or at the start point for the first.
    const QPointF prior = segments.empty() ? shape.start() : segments.back().b;
    velocity = finiteOrZero(velocity);
    double width = shape.strokeWidth();
    if (m_velocityBasedWidth) {
        // The first segment is limited against the base width, later ones against the width just
        // used.
        const double previousWidth = segments.empty() ? shape.strokeWidth() : segments.back().width;
        width = LimneryUtilities::penWidth(shape.strokeWidth(), velocity, m_lastVelocity, previousWidth);
    }
    // A move to the same point adds no segment, yet its velocity still becomes the last velocity.
    if (point.x() != prior.x() || point.y() != prior.y())
        shape.addSegment({prior, point, width});
    m_lastVelocity = velocity;
}

void PenTool::handleDragEnd(const ToolOperationContext &context, QPointF point)
{
    Q_UNUSED(point);
    commit(context);
}

void PenTool::handleDragCancel(const ToolOperationContext &context, QPointF point)
{
    Q_UNUSED(point);
    commit(context);
}

void PenTool::commit(const ToolOperationContext &context)
{
    if (!m_shapeInProgress)
        return;
    const UserSettings &settings = *context.userSettings;
    // Taking the shape out first makes any later commit return at once.
    const std::shared_ptr<PenShape> shape = std::exchange(m_shapeInProgress, nullptr);
    m_shapeInProgressBuffer = QImage();
    shape->setFinished(true);
    // The committed shape gets the colour with its own alpha, unlike the opaque preview copy, and
    // the width from the current settings.
    shape->setStrokeColor(settings.strokeColor().value_or(colors::black));
    shape->setStrokeWidth(settings.strokeWidth());
    context.operationStack->apply(AddShapeOperation(shape));
}

void PenTool::renderShapeInProgress(QPainter &painter)
{
    QPaintDevice *device = painter.device();
    if (!device)
        return;
    // The preview mirrors the target's pixels, so it lines up with them exactly.
    if (m_shapeInProgress) {
        // Each render copies the previous image into a fresh one and adds only the latest segment,
        // so earlier segments are painted once.
        QImage next(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
        if (!next.isNull()) {
            next.fill(Qt::transparent);
            QPainter preview(&next);
            if (!m_shapeInProgressBuffer.isNull())
                preview.drawImage(0, 0, m_shapeInProgressBuffer);
            // The painter's combined transform puts the segment on the same pixels it would cover
            // on the device.
            preview.setTransform(painter.combinedTransform());
            m_shapeInProgress->renderLatestSegment(preview);
        }
        // If the image could not be made, the buffer becomes null and nothing shows until a later
        // render succeeds.
        m_shapeInProgressBuffer = next;
    }
    if (m_shapeInProgressBuffer.isNull())
        return;
    painter.save();
    // The buffer is already in device pixels, so it is drawn untransformed, with normal blending
    // and the stroke colour's alpha, between save and restore.
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(m_alpha);
    painter.drawImage(0, 0, m_shapeInProgressBuffer);
    painter.restore();
}

// Starts a pen stroke and marks it as an eraser, which PenShape paints in clear composition.
void EraserTool::handleDragStart(const ToolOperationContext &context, QPointF point)
{
    PenTool::handleDragStart(context, point);
    if (shapeInProgress())
        shapeInProgress()->setEraser(true);
}

// A tap adds nothing; it only marks a stroke in progress, if any, as an eraser.
void EraserTool::handleTap(const ToolOperationContext &context, QPointF point)
{
    Q_UNUSED(context);
    Q_UNUSED(point);
    if (shapeInProgress())
        shapeInProgress()->setEraser(true);
}

// Unlike the pen, no preview image is used: the latest segment goes straight onto the painter, so
// its clearing acts on the target.
void EraserTool::renderShapeInProgress(QPainter &painter)
{
    if (shapeInProgress())
        shapeInProgress()->renderLatestSegment(painter);
}

} // namespace limnery
