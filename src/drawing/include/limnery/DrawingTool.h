#pragma once

#include "limnery/Shape.h"

#include <QPointF>
#include <QString>

#include <memory>

class QPainter;

namespace limnery {

class Drawing;
class DrawingOperationStack;
class ToolSettings;
class UserSettings;

/**
 * What a tool gets with every call from the canvas: the document, its undo
 * history and the two settings objects. A fresh context per call; copies
 * share the four objects, none of which is null.
 */
struct ToolOperationContext
{
    std::shared_ptr<Drawing> drawing;
    std::shared_ptr<DrawingOperationStack> operationStack;
    std::shared_ptr<UserSettings> userSettings;
    std::shared_ptr<ToolSettings> toolSettings;
};

/** Lets a tool ask the canvas to re-render every shape (the text tool does while the user types). */
class LimneryViewShapeUpdating
{
public:
    virtual ~LimneryViewShapeUpdating() = default;
    virtual void redrawAllShapes() = 0;
};

/**
 * The protocol between the canvas and a tool. Tools are objects compared by
 * identity; every call runs on the GUI thread. Points are in the drawing's
 * coordinates, velocities in drawing units per second.
 *
 * One touch reaches a tool as handleDragStart, renderShapeInProgress, then
 * for each move handleDragContinue and renderShapeInProgress, and at the end
 * handleDragEnd (moved at least the tap threshold), or handleDragCancel
 * followed by handleTap (a tap), or handleDragCancel alone (cancelled).
 */
class DrawingTool
{
public:
    virtual ~DrawingTool() = default;

    /** True when renderShapeInProgress draws only the newest increment over what the canvas kept. */
    virtual bool isProgressive() const { return false; }
    /** The display name ("Pen", "Eraser", "Line", …). */
    virtual QString name() const = 0;

    /** The tool becomes the canvas's tool, optionally starting on a shape. */
    virtual void activate(const std::shared_ptr<LimneryViewShapeUpdating> &shapeUpdater,
                          const ToolOperationContext &context,
                          const ShapePtr &shape)
    {
        Q_UNUSED(shapeUpdater);
        Q_UNUSED(context);
        Q_UNUSED(shape);
    }
    /** The tool stops being the canvas's tool, or the canvas's drawing was just replaced. */
    virtual void deactivate(const ToolOperationContext &context) { Q_UNUSED(context); }
    virtual void handleTap(const ToolOperationContext &context, QPointF point)
    {
        Q_UNUSED(context);
        Q_UNUSED(point);
    }
    virtual void handleDragStart(const ToolOperationContext &context, QPointF point)
    {
        Q_UNUSED(context);
        Q_UNUSED(point);
    }
    virtual void handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity)
    {
        Q_UNUSED(context);
        Q_UNUSED(point);
        Q_UNUSED(velocity);
    }
    virtual void handleDragEnd(const ToolOperationContext &context, QPointF point)
    {
        Q_UNUSED(context);
        Q_UNUSED(point);
    }
    virtual void handleDragCancel(const ToolOperationContext &context, QPointF point)
    {
        Q_UNUSED(context);
        Q_UNUSED(point);
    }
    /**
     * An operation changed a shape in place (moved it, set its text or width,
     * or undid or redid such a change); the canvas has redrawn it.
     */
    virtual void shapeDidUpdate(const ToolOperationContext &context, const ShapePtr &shape)
    {
        Q_UNUSED(context);
        Q_UNUSED(shape);
    }
    /** The user settings changed, or the selected shape was written. */
    virtual void apply(const ToolOperationContext &context, UserSettings &userSettings)
    {
        Q_UNUSED(context);
        Q_UNUSED(userSettings);
    }
    /**
     * Draws the shape in progress. The painter maps drawing coordinates to
     * the canvas's transient image (its device), whose pixels a tool may
     * mirror in an image of its own.
     */
    virtual void renderShapeInProgress(QPainter &painter) { Q_UNUSED(painter); }

protected:
    DrawingTool() = default;
    DrawingTool(const DrawingTool &) = delete;
    DrawingTool &operator=(const DrawingTool &) = delete;
};

using DrawingToolPtr = std::shared_ptr<DrawingTool>;

} // namespace limnery
