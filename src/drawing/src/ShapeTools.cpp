/*
 * Each drawing tool's makeShape returns a new, default-built shape of its kind. The arrow tool
 * makes a line with the standard arrow style, and the pentagon and triangle tools make polygons
 * with 5 and 3 sides.
 */
#include "limnery/ShapeTools.h"

#include "limnery/AngleShape.h"
#include "limnery/EllipseShape.h"
#include "limnery/LineShape.h"
#include "limnery/NgonShape.h"
#include "limnery/RectShape.h"
#include "limnery/StarShape.h"

namespace limnery {

ShapePtr LineTool::makeShape() const
{
    return std::make_shared<LineShape>();
}

ShapePtr ArrowTool::makeShape() const
{
    auto line = std::make_shared<LineShape>();
    line->setArrowStyle(LineShape::ArrowStyle::Standard);
    return line;
}

ShapePtr RectTool::makeShape() const
{
    return std::make_shared<RectShape>();
}

ShapePtr EllipseTool::makeShape() const
{
    return std::make_shared<EllipseShape>();
}

ShapePtr StarTool::makeShape() const
{
    return std::make_shared<StarShape>();
}

ShapePtr PentagonTool::makeShape() const
{
    return std::make_shared<NgonShape>(5);
}

ShapePtr TriangleTool::makeShape() const
{
    return std::make_shared<NgonShape>(3);
}

ShapePtr AngleTool::makeShape() const
{
    return std::make_shared<AngleShape>();
}

} // namespace limnery
