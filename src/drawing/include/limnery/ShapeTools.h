#pragma once

#include "limnery/DrawingToolForShapeWithThreePoints.h"
#include "limnery/DrawingToolForShapeWithTwoPoints.h"

namespace limnery {

/** Straight lines without a head ("Line"). */
class LineTool final : public DrawingToolForShapeWithTwoPoints
{
public:
    QString name() const override { return QStringLiteral("Line"); }

protected:
    ShapePtr makeShape() const override;
};

/** Lines with the standard arrowhead at their end ("Arrow"). */
class ArrowTool final : public DrawingToolForShapeWithTwoPoints
{
public:
    QString name() const override { return QStringLiteral("Arrow"); }

protected:
    ShapePtr makeShape() const override;
};

/** Rectangles ("Rectangle"). */
class RectTool final : public DrawingToolForShapeWithTwoPoints
{
public:
    QString name() const override { return QStringLiteral("Rectangle"); }

protected:
    ShapePtr makeShape() const override;
};

/** Ellipses ("Ellipse"). */
class EllipseTool final : public DrawingToolForShapeWithTwoPoints
{
public:
    QString name() const override { return QStringLiteral("Ellipse"); }

protected:
    ShapePtr makeShape() const override;
};

/** Five-pointed stars ("Star"). */
class StarTool final : public DrawingToolForShapeWithTwoPoints
{
public:
    QString name() const override { return QStringLiteral("Star"); }

protected:
    ShapePtr makeShape() const override;
};

/** Regular pentagons, polygons of 5 sides ("Pentagon"). */
class PentagonTool final : public DrawingToolForShapeWithTwoPoints
{
public:
    QString name() const override { return QStringLiteral("Pentagon"); }

protected:
    ShapePtr makeShape() const override;
};

/** Equilateral triangles, polygons of 3 sides ("Triangle"). */
class TriangleTool final : public DrawingToolForShapeWithTwoPoints
{
public:
    QString name() const override { return QStringLiteral("Triangle"); }

protected:
    ShapePtr makeShape() const override;
};

/** Angles with their arc and degrees, in two drags ("Angle"). */
class AngleTool final : public DrawingToolForShapeWithThreePoints
{
public:
    QString name() const override { return QStringLiteral("Angle"); }

protected:
    ShapePtr makeShape() const override;
};

} // namespace limnery
