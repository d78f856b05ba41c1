#pragma once

// The engine's whole interface.
#include "limnery/AngleShape.h"
#include "limnery/Color.h"
#include "limnery/DragHandler.h"
#include "limnery/Drawing.h"
#include "limnery/DrawingJson.h"
#include "limnery/DrawingOperation.h"
#include "limnery/DrawingOperationStack.h"
#include "limnery/DrawingRenderer.h"
#include "limnery/DrawingTool.h"
#include "limnery/DrawingToolForShape.h"
#include "limnery/DrawingToolForShapeWithThreePoints.h"
#include "limnery/DrawingToolForShapeWithTwoPoints.h"
#include "limnery/EllipseShape.h"
#include "limnery/FontResolver.h"
#include "limnery/ImmediatePanGestureRecognizer.h"
#include "limnery/LimneryCanvas.h"
#include "limnery/LimneryUtilities.h"
#include "limnery/LineShape.h"
#include "limnery/LineStyle.h"
#include "limnery/NgonShape.h"
#include "limnery/PenShape.h"
#include "limnery/PenTool.h"
#include "limnery/RectShape.h"
#include "limnery/SelectionTool.h"
#include "limnery/Shape.h"
#include "limnery/ShapeGeometry.h"
#include "limnery/ShapeTools.h"
#include "limnery/ShapeTransform.h"
#include "limnery/StandardShape.h"
#include "limnery/StarShape.h"
#include "limnery/StrokedShape.h"
#include "limnery/TextLayout.h"
#include "limnery/TextShape.h"
#include "limnery/TextShapeEditingView.h"
#include "limnery/TextTool.h"
#include "limnery/TextView.h"
#include "limnery/ToolSettings.h"
#include "limnery/UserSettings.h"

namespace limnery {

/** The library's version. */
inline constexpr const char *version = "0.12.0";

} // namespace limnery
