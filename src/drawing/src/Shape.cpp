/*
 * Maps each shape kind to its stored type word and back through one shared table. Gives every new
 * shape a fresh upper-case UUID id. Supplies the bounds, hit-test, settings and equality logic
 * common to every kind.
 */
#include "limnery/Shape.h"

#include "limnery/ShapeGeometry.h"
#include "limnery/UserSettings.h"

#include <QUuid>

#include <array>

namespace limnery {

namespace {

struct KindWord
{
    ShapeKind kind;
    QStringView word;
};

// Both lookups scan this table in order, so a kind missing here yields an empty word and an
// unlisted word yields nullopt.
constexpr std::array<KindWord, 8> kindWords{{
    {ShapeKind::Ellipse, u"Ellipse"},
    {ShapeKind::Line, u"Line"},
    {ShapeKind::Pen, u"Pen"},
    {ShapeKind::Rectangle, u"Rectangle"},
    {ShapeKind::Text, u"Text"},
    {ShapeKind::Star, u"Star"},
    {ShapeKind::Ngon, u"Ngon"},
    {ShapeKind::Angle, u"Angle"},
}};

} // namespace

QString typeWord(ShapeKind kind)
{
    for (const KindWord &entry : kindWords) {
        if (entry.kind == kind)
            return entry.word.toString();
    }
    return {};
}

std::optional<ShapeKind> shapeKindForTypeWord(QStringView word)
{
    for (const KindWord &entry : kindWords) {
        if (entry.word == word)
            return entry.kind;
    }
    return std::nullopt;
}

Shape::Shape()
    : m_id(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
}

Shape::~Shape() = default;

QRectF Shape::paintedBounds() const
{
    const QRectF own = ownPaintedBounds();
    // For an identity transform the kind's own bounds are returned unchanged, without going
    // through the matrix.
    return m_transform.isIdentity() ? own : m_transform.affineTransform().mapRect(own);
}

bool Shape::hitTest(QPointF point) const
{
    // Hitting uses the transformed bounding box, not the outline, and containsPoint never hits a
    // box of zero width or height.
    return containsPoint(mappedBoundingBox(boundingRect(), m_transform), point);
}

void ShapeWithStandardState::applyStandardSettings(const UserSettings &settings)
{
    setStrokeColor(settings.strokeColor());
    setFillColor(settings.fillColor());
    setStrokeWidth(settings.strokeWidth());
}

void ShapeWithStrokeState::applyStrokeSettings(const UserSettings &settings)
{
    // Stroke-only shapes always carry a colour, so an unset stroke setting falls back to black.
    setStrokeColor(settings.strokeColor().value_or(colors::black));
    setStrokeWidth(settings.strokeWidth());
}

bool Shape::equals(const Shape &other) const
{
    return kind() == other.kind() && m_id == other.m_id && m_transform == other.m_transform;
}

} // namespace limnery
