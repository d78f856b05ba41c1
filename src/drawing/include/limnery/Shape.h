#pragma once

#include "limnery/Color.h"
#include "limnery/ShapeTransform.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;

namespace limnery {

class UserSettings;

/** The eight kinds, in the order in which a document's reader tries them. */
enum class ShapeKind { Ellipse, Line, Pen, Rectangle, Text, Star, Ngon, Angle };

/** The document's "type" word of a kind ("Ellipse", "Line", "Pen", "Rectangle", "Text", "Star", "Ngon", "Angle"). */
QString typeWord(ShapeKind kind);
std::optional<ShapeKind> shapeKindForTypeWord(QStringView word);

/**
 * One element of a drawing. Shapes are reference objects shared (through
 * ShapePtr) by the drawing, the undo history, tools and the selection; the
 * object, not its id, is its identity. Every kind is selectable, so each has a
 * transform and a bounding rectangle in its own coordinates.
 *
 * A shape is used by one thread at a time; rendering only reads it.
 */
class Shape
{
public:
    virtual ~Shape();
    Shape(const Shape &) = delete;
    Shape &operator=(const Shape &) = delete;

    virtual ShapeKind kind() const = 0;
    QString type() const { return typeWord(kind()); }

    const QString &id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }

    const ShapeTransform &transform() const { return m_transform; }
    void setTransform(const ShapeTransform &transform) { m_transform = transform; }

    /** In the shape's own coordinates, before its transform. */
    virtual QRectF boundingRect() const = 0;
    /**
     * A box, in drawing coordinates (after the transform), that holds every
     * pixel the shape may paint: strokes, caps, joins, arrowheads, labels.
     * Generous rather than tight; renderers skip shapes outside what they draw.
     */
    QRectF paintedBounds() const;
    /** True when the point lies in the box around the bounding rectangle mapped by the transform (half-open). */
    virtual bool hitTest(QPointF point) const;
    /** Paints in drawing coordinates under the painter's current transform; leaves the painter as it found it. */
    virtual void render(QPainter &painter) const = 0;
    /** Takes over the user's current drawing settings as the kind defines. */
    virtual void applyUserSettings(const UserSettings &settings) = 0;
    /** Same kind and the same value in every stored field (exact comparison). */
    virtual bool equals(const Shape &other) const;

protected:
    /** A new shape: a new upper-case UUID and the identity transform. */
    Shape();
    /** What paintedBounds() maps through the transform: the painted box in the shape's own coordinates. */
    virtual QRectF ownPaintedBounds() const = 0;

private:
    QString m_id;
    ShapeTransform m_transform;
};

using ShapePtr = std::shared_ptr<Shape>;

/** Stroke and fill, each optional (none: not drawn), and a stroke width. */
class ShapeWithStandardState
{
public:
    virtual ~ShapeWithStandardState() = default;
    virtual std::optional<Color> strokeColor() const = 0;
    virtual void setStrokeColor(std::optional<Color> color) = 0;
    virtual std::optional<Color> fillColor() const = 0;
    virtual void setFillColor(std::optional<Color> color) = 0;
    virtual double strokeWidth() const = 0;
    virtual void setStrokeWidth(double width) = 0;

    /** Stroke colour, fill colour and width from the settings; a colour of none stays none. */
    void applyStandardSettings(const UserSettings &settings);
};

/** A stroke colour that is always set, and a stroke width. */
class ShapeWithStrokeState
{
public:
    virtual ~ShapeWithStrokeState() = default;
    virtual Color strokeColor() const = 0;
    virtual void setStrokeColor(Color color) = 0;
    virtual double strokeWidth() const = 0;
    virtual void setStrokeWidth(double width) = 0;

    /** Stroke colour (opaque black when the settings have none) and width from the settings. */
    void applyStrokeSettings(const UserSettings &settings);
};

/** A shape made by one drag: a where it began, b where it is now or ended. */
class ShapeWithTwoPoints
{
public:
    virtual ~ShapeWithTwoPoints() = default;
    virtual QPointF a() const = 0;
    virtual void setA(QPointF point) = 0;
    virtual QPointF b() const = 0;
    virtual void setB(QPointF point) = 0;
    virtual double strokeWidth() const = 0;
    virtual void setStrokeWidth(double width) = 0;
};

/** A shape of three points (the angle: a, the vertex b, c). */
class ShapeWithThreePoints
{
public:
    virtual ~ShapeWithThreePoints() = default;
    virtual QPointF a() const = 0;
    virtual void setA(QPointF point) = 0;
    virtual QPointF b() const = 0;
    virtual void setB(QPointF point) = 0;
    virtual QPointF c() const = 0;
    virtual void setC(QPointF point) = 0;
    virtual double strokeWidth() const = 0;
    virtual void setStrokeWidth(double width) = 0;
};

} // namespace limnery
