/*
 * Turns each shape kind into an ordered JSON object and back. encode and decode switch on the kind
 * and hand off to one writer and one reader per family of kinds, which share helpers for the
 * header, stroke and line-style keys. Writers emit keys in a fixed order through a ValueWriter
 * bound to the shape, refusing values the reader would reject. Readers pull keys through an
 * ObjectReader that tracks the JSON path, so each error names where it happened. Required keys go
 * through get and optional ones through getIfPresent.
 */
#include "ShapeCodec_p.h"

#include "Logging_p.h"
#include "limnery/AngleShape.h"
#include "limnery/EllipseShape.h"
#include "limnery/LineShape.h"
#include "limnery/NgonShape.h"
#include "limnery/PenShape.h"
#include "limnery/RectShape.h"
#include "limnery/StarShape.h"
#include "limnery/TextShape.h"

#include <limits>

namespace limnery::detail {

namespace {

using Kind = DecodingError::Kind;

// Narrows a JSON integer for cap and join styles. 2147483648 is reported as DataCorrupted rather
// than wrapping to a negative value.
std::int32_t readInt32(const Json &value, const JsonPath &path)
{
    const std::int64_t number = readInteger(value, path);
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        fail(Kind::DataCorrupted, path, "does not fit in 32 bits");
    return std::int32_t(number);
}

// Applies the same NgonShape::isValidSides test that encodeStandard uses on writing, so both
// directions accept the same side counts.
std::int64_t readSides(const Json &value, const JsonPath &path)
{
    const std::int64_t sides = readInteger(value, path);
    if (!NgonShape::isValidSides(sides))
        fail(Kind::DataCorrupted, path, "a polygon needs 3 to 1000 sides");
    return sides;
}

// An arrow style is stored as its text name. A name that LineShape::arrowStyleFromText does not
// know is DataCorrupted, not ignored.
LineShape::ArrowStyle readArrowStyle(const Json &value, const JsonPath &path)
{
    const std::optional<LineShape::ArrowStyle> style = LineShape::arrowStyleFromText(readString(value, path));
    if (!style)
        fail(Kind::DataCorrupted, path, "an unknown arrow style");
    return *style;
}

// Each pen segment needs all of a, b and width. The ObjectReader is built on the element's own
// path, so a missing key is reported under that element.
PenLineSegment readSegment(const Json &value, const JsonPath &path)
{
    const ObjectReader object(value, path);
    return {object.get("a", readPoint), object.get("b", readPoint), object.get("width", readNumber)};
}

// The optional tail that outlined kinds share, read in this order.
void readStyle(const ObjectReader &object, Shape &shape, LineStyle &style)
{
    // A missing transform becomes identity and missing cap and join become round. A missing dash
    // phase or dash length list stays unset.
    shape.setTransform(object.getIfPresent("transform", readTransform).value_or(ShapeTransform::identity()));
    style.capStyle = object.getIfPresent("capStyle", readInt32).value_or(lineCap::round);
    style.joinStyle = object.getIfPresent("joinStyle", readInt32).value_or(lineJoin::round);
    style.dashPhase = object.getIfPresent("dashPhase", readNumber);
    style.dashLengths = object.getIfPresent("dashLengths", readNumbers);
}

// Every kind's object opens with "type" and then "id". OrderedJson keeps insertion order, so these
// two keys lead the written object.
OrderedJson begin(const Shape &shape)
{
    OrderedJson object = OrderedJson::object();
    object["type"] = ValueWriter::string(shape.type());
    object["id"] = ValueWriter::string(shape.id());
    return object;
}

// Rectangle, ellipse, star and polygon; the polygon's "sides" follows "b".
OrderedJson encodeStandard(const StandardShape &shape, const std::int64_t *sides)
{
    const ValueWriter w(&shape);
    OrderedJson object = begin(shape);
    object["a"] = w.point(shape.a(), "a");
    object["b"] = w.point(shape.b(), "b");
    // Only the polygon passes a side count. A count failing isValidSides stops the write here,
    // since readSides would refuse it on loading.
    if (sides) {
        if (!NgonShape::isValidSides(*sides))
            w.fail("sides", "is outside 3 to 1000");
        object["sides"] = *sides;
    }
    // Either colour may be unset, which decodeStandard mirrors by reading both with getIfPresent.
    object["strokeColor"] = ValueWriter::optionalColor(shape.strokeColor());
    object["fillColor"] = ValueWriter::optionalColor(shape.fillColor());
    object["strokeWidth"] = w.number(shape.strokeWidth(), "strokeWidth");
    w.writeStyle(object, shape.transform(), shape.lineStyle());
    return object;
}

template <typename T>
ShapePtr decodeStandard(const ObjectReader &object, std::shared_ptr<T> shape)
{
    // Fills a freshly made shape of the caller's type in key order. id, a, b and strokeWidth are
    // required, and the sides branch is compiled only when T is NgonShape.
    shape->setId(object.get("id", readString));
    shape->setA(object.get("a", readPoint));
    shape->setB(object.get("b", readPoint));
    if constexpr (std::is_same_v<T, NgonShape>)
        shape->setSides(object.get("sides", readSides));
    shape->setStrokeColor(object.getIfPresent("strokeColor", readColor));
    shape->setFillColor(object.getIfPresent("fillColor", readColor));
    shape->setStrokeWidth(object.get("strokeWidth", readNumber));
    readStyle(object, *shape, shape->lineStyle());
    return shape;
}

// "strokeColor" and "strokeWidth" of a kind whose stroke colour is always set.
void writeStroke(OrderedJson &object, const ValueWriter &w, const ShapeWithStrokeState &shape)
{
    object["strokeColor"] = ValueWriter::color(shape.strokeColor());
    object["strokeWidth"] = w.number(shape.strokeWidth(), "strokeWidth");
}

void readStroke(const ObjectReader &object, ShapeWithStrokeState &shape)
{
    // Unlike the standard kinds, these kinds must have a strokeColor: it is read with get, so its
    // absence is an error.
    shape.setStrokeColor(object.get("strokeColor", readColor));
    shape.setStrokeWidth(object.get("strokeWidth", readNumber));
}

OrderedJson encodeLine(const LineShape &shape)
{
    const ValueWriter w(&shape);
    OrderedJson object = begin(shape);
    object["a"] = w.point(shape.a(), "a");
    object["b"] = w.point(shape.b(), "b");
    writeStroke(object, w, shape);
    // The arrowStyle key is written only when an arrow is set. decodeLine reads it as optional, so
    // an absent key comes back as a line with no arrow.
    if (shape.arrowStyle())
        object["arrowStyle"] = ValueWriter::string(LineShape::arrowStyleText(*shape.arrowStyle()));
    w.writeStyle(object, shape.transform(), shape.lineStyle());
    return object;
}

ShapePtr decodeLine(const ObjectReader &object)
{
    auto shape = std::make_shared<LineShape>();
    shape->setId(object.get("id", readString));
    shape->setA(object.get("a", readPoint));
    shape->setB(object.get("b", readPoint));
    readStroke(object, *shape);
    shape->setArrowStyle(object.getIfPresent("arrowStyle", readArrowStyle));
    readStyle(object, *shape, shape->lineStyle());
    return shape;
}

OrderedJson encodeAngle(const AngleShape &shape)
{
    const ValueWriter w(&shape);
    OrderedJson object = begin(shape);
    object["a"] = w.point(shape.a(), "a");
    object["b"] = w.point(shape.b(), "b");
    object["c"] = w.point(shape.c(), "c");
    writeStroke(object, w, shape);
    w.writeStyle(object, shape.transform(), shape.lineStyle());
    return object;
}

ShapePtr decodeAngle(const ObjectReader &object)
{
    auto shape = std::make_shared<AngleShape>();
    shape->setId(object.get("id", readString));
    shape->setA(object.get("a", readPoint));
    shape->setB(object.get("b", readPoint));
    shape->setC(object.get("c", readPoint));
    readStroke(object, *shape);
    readStyle(object, *shape, shape->lineStyle());
    return shape;
}

OrderedJson encodePen(const PenShape &shape)
{
    const ValueWriter w(&shape);
    OrderedJson object = begin(shape);
    // Pens have their own key order and no line style. Of the shared tail, only the transform is
    // written, and only when it is not identity.
    object["isFinished"] = shape.isFinished();
    object["start"] = w.point(shape.start(), "start");
    writeStroke(object, w, shape);
    OrderedJson segments = OrderedJson::array();
    for (const PenLineSegment &segment : shape.segments()) {
        OrderedJson entry = OrderedJson::object();
        // An error in any segment is reported under "segments" as a whole, not under the segment's
        // index.
        entry["a"] = w.point(segment.a, "segments");
        entry["b"] = w.point(segment.b, "segments");
        entry["width"] = w.number(segment.width, "segments");
        segments.push_back(std::move(entry));
    }
    object["segments"] = std::move(segments);
    object["isEraser"] = shape.isEraser();
    if (!shape.transform().isIdentity())
        object["transform"] = w.transform(shape.transform(), "transform");
    return object;
}

ShapePtr decodePen(const ObjectReader &object)
{
    auto shape = std::make_shared<PenShape>();
    shape->setId(object.get("id", readString));
    shape->setFinished(object.get("isFinished", readBool));
    shape->setStart(object.get("start", readPoint));
    readStroke(object, *shape);
    const Json &segments = object.get("segments", readArray);
    // Each segment is read under its own indexed path, so a bad entry is reported at its position
    // in the array. The list is sized once from the array length.
    const JsonPath segmentsPath = object.path().child("segments");
    std::vector<PenLineSegment> list;
    list.reserve(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i)
        list.push_back(readSegment(segments[i], segmentsPath.at(i)));
    shape->setSegments(std::move(list));
    shape->setEraser(object.get("isEraser", readBool));
    // A missing transform loads as identity, matching the encoder's omission of an identity
    // transform.
    shape->setTransform(object.getIfPresent("transform", readTransform).value_or(ShapeTransform::identity()));
    return shape;
}

OrderedJson encodeText(const TextShape &shape)
{
    const ValueWriter w(&shape);
    OrderedJson object = begin(shape);
    object["text"] = ValueWriter::string(shape.text());
    object["fontName"] = ValueWriter::string(shape.fontName());
    object["fillColor"] = ValueWriter::color(shape.fillColor());
    object["fontSize"] = w.number(shape.fontSize(), "fontSize");
    if (shape.explicitWidth())
        object["explicitWidth"] = w.number(*shape.explicitWidth(), "explicitWidth");
    // Unlike the other kinds, text always carries its transform.
    object["transform"] = w.transform(shape.transform(), "transform");
    // The bounding rect is always written. decodeText treats it as optional and defaults to an
    // empty rect, so an object without it still loads.
    object["boundingRect"] = w.rect(shape.boundingRect(), "boundingRect");
    return object;
}

ShapePtr decodeText(const ObjectReader &object)
{
    auto shape = std::make_shared<TextShape>();
    shape->setId(object.get("id", readString));
    shape->setText(object.get("text", readString));
    shape->setFontName(object.get("fontName", readString));
    shape->setFontSize(object.get("fontSize", readNumber));
    shape->setFillColor(object.get("fillColor", readColor));
    shape->setExplicitWidth(object.getIfPresent("explicitWidth", readNumber));
    shape->setBoundingRect(object.getIfPresent("boundingRect", readRect).value_or(QRectF()));
    // Text is the one kind whose transform is required on reading, matching the encoder that
    // always writes it.
    shape->setTransform(object.get("transform", readTransform));
    // A rect whose four values are all zero, as the empty default gives when the key is missing,
    // only raises a warning; the shape is still returned.
    const QRectF box = shape->boundingRect();
    if (box.x() == 0 && box.y() == 0 && box.width() == 0 && box.height() == 0) {
        qCWarning(lcLimnery).noquote() << "Text bounding rect not present. This shape will not render correctly "
                                           "because of a bug in Limnery <0.10.0.";
    }
    return shape;
}

} // namespace

OrderedJson ShapeCodec::encode(const Shape &shape)
{
    // The casts rely on kind() matching the object's dynamic type. Polygons pass their side count
    // by pointer, and the other standard kinds pass null.
    switch (shape.kind()) {
    case ShapeKind::Rectangle:
    case ShapeKind::Ellipse:
    case ShapeKind::Star:
        return encodeStandard(static_cast<const StandardShape &>(shape), nullptr);
    case ShapeKind::Ngon: {
        const auto &ngon = static_cast<const NgonShape &>(shape);
        const std::int64_t sides = ngon.sides();
        return encodeStandard(ngon, &sides);
    }
    case ShapeKind::Line:
        return encodeLine(static_cast<const LineShape &>(shape));
    case ShapeKind::Angle:
        return encodeAngle(static_cast<const AngleShape &>(shape));
    case ShapeKind::Pen:
        return encodePen(static_cast<const PenShape &>(shape));
    case ShapeKind::Text:
        return encodeText(static_cast<const TextShape &>(shape));
    }
    // Reached only for a kind value outside the enumerators handled above.
    throw WriteFailure{QStringLiteral("a shape of an unknown kind")};
}

ShapePtr ShapeCodec::decode(ShapeKind kind, const ObjectReader &object)
{
    switch (kind) {
    case ShapeKind::Rectangle:
        return decodeStandard(object, std::make_shared<RectShape>());
    case ShapeKind::Ellipse:
        return decodeStandard(object, std::make_shared<EllipseShape>());
    case ShapeKind::Star:
        return decodeStandard(object, std::make_shared<StarShape>());
    case ShapeKind::Ngon:
        // The polygon starts at NgonShape::minSides, and decodeStandard then replaces that with
        // the stored count.
        return decodeStandard(object, std::make_shared<NgonShape>(NgonShape::minSides));
    case ShapeKind::Line:
        return decodeLine(object);
    case ShapeKind::Angle:
        return decodeAngle(object);
    case ShapeKind::Pen:
        return decodePen(object);
    case ShapeKind::Text:
        return decodeText(object);
    }
    // A kind outside the listed enumerators is reported as corrupt data at the element's path.
    fail(Kind::DataCorrupted, object.path(), "a shape of an unknown kind");
}

} // namespace limnery::detail
