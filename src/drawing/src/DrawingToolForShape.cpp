/*
 * Shared parts of tools that build one shape: settings changes reach the shape in progress, if
 * any, and always mark the persistent buffer dirty.
 */
#include "limnery/DrawingToolForShape.h"

#include "limnery/ToolSettings.h"
#include "limnery/UserSettings.h"

namespace limnery {

void DrawingToolForShape::apply(const ToolOperationContext &context, UserSettings &userSettings)
{
    if (m_shapeInProgress)
        m_shapeInProgress->applyUserSettings(userSettings);
    context.toolSettings->setPersistentBufferDirty(true);
}

void DrawingToolForShape::renderShapeInProgress(QPainter &painter)
{
    if (m_shapeInProgress)
        m_shapeInProgress->render(painter);
}

} // namespace limnery
