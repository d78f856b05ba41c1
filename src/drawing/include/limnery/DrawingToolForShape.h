#pragma once

#include "limnery/DrawingTool.h"

namespace limnery {

/**
 * What the shape tools share: the shape being drawn, which a change of the
 * user settings restyles and which is drawn over the canvas while it is made.
 */
class DrawingToolForShape : public DrawingTool
{
public:
    /** The shape being made; none between shapes. */
    const ShapePtr &shapeInProgress() const { return m_shapeInProgress; }

    /** Restyles the shape in progress, if any, and has the canvas re-render its committed shapes. */
    void apply(const ToolOperationContext &context, UserSettings &userSettings) override;
    void renderShapeInProgress(QPainter &painter) override;

protected:
    DrawingToolForShape() = default;
    /** A new shape of the tool's kind with that kind's defaults. */
    virtual ShapePtr makeShape() const = 0;

    ShapePtr m_shapeInProgress;
};

} // namespace limnery
