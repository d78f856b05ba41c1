/*
 * Pins down the JSON form of shapes in both directions. The writing tests check the exact keys,
 * and their order, for each new kind, and which keys appear only when a value differs from its
 * default. The reading tests check how optional keys become absent values. A table of malformed
 * elements then runs through strict mode, which must report the error kind and key path, and
 * through lenient mode, which must drop the element and still succeed. A last test reads a text
 * shape with no bounding rect and checks that it survives writing and reading again.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cctype>

namespace limnery::test {
namespace {

using Strings = std::vector<std::string>;

TEST(ShapeJson, NewRectangleWritesExactlyItsRequiredKeys)
{
    auto rect = std::make_shared<RectShape>();
    // keysOf returns the keys in written order, so the expectation below fixes both the set of
    // keys and their order.
    const Json json = written(rect);
    EXPECT_EQ(keysOf(json), (Strings{"type", "id", "a", "b", "strokeColor", "fillColor", "strokeWidth"}));
    EXPECT_EQ(json["type"], "Rectangle");
    EXPECT_EQ(json["id"], rect->id().toStdString());
    EXPECT_EQ(json["a"], Json::array({0.0, 0.0}));
    EXPECT_EQ(json["strokeColor"], "#000000ff");
    EXPECT_EQ(json["fillColor"], "#00000000"); // transparent, not null
    EXPECT_EQ(json["strokeWidth"], 10.0);
}

TEST(ShapeJson, ConditionalKeys)
{
    auto ellipse = std::make_shared<EllipseShape>();
    ellipse->setFillColor(std::nullopt);
    ellipse->lineStyle().capStyle = lineCap::square;
    ellipse->lineStyle().dashPhase = 2;
    ellipse->setTransform({{3, 4}, 0.5, 2});
    Json json = written(ellipse);
    EXPECT_TRUE(json["fillColor"].is_null());
    // The cap style is written as a number, and only when it is not round; square writes 2.
    EXPECT_EQ(json["capStyle"], 2);
    EXPECT_FALSE(json.contains("joinStyle"));
    // dashPhase is written on its own, without any lengths.
    EXPECT_EQ(json["dashPhase"], 2.0);
    EXPECT_FALSE(json.contains("dashLengths"));
    EXPECT_EQ(json["transform"], Json::parse(R"({"translation": [3.0, 4.0], "rotation": 0.5, "scale": 2.0})"));
    // The transform writes its keys in this order: translation, rotation, scale.
    EXPECT_EQ(keysOf(json["transform"]), (Strings{"translation", "rotation", "scale"}));

    ellipse->lineStyle().capStyle = lineCap::round;
    ellipse->setTransform(ShapeTransform::identity());
    json = written(ellipse);
    // Round cap and identity transform are the defaults, so both keys vanish.
    EXPECT_FALSE(json.contains("capStyle"));
    EXPECT_FALSE(json.contains("transform"));
}

TEST(ShapeJson, NewLineAndAngleWriteExactlyTheirRequiredKeys)
{
    // A new line writes no fill key, and neither does an angle; the angle adds its third point c.
    EXPECT_EQ(keysOf(written(std::make_shared<LineShape>())),
              (Strings{"type", "id", "a", "b", "strokeColor", "strokeWidth"}));
    EXPECT_EQ(keysOf(written(std::make_shared<AngleShape>())),
              (Strings{"type", "id", "a", "b", "c", "strokeColor", "strokeWidth"}));
    auto arrow = std::make_shared<LineShape>();
    arrow->setArrowStyle(LineShape::ArrowStyle::Standard);
    // The arrow style is written by name, in lower case.
    EXPECT_EQ(written(arrow)["arrowStyle"], "standard");
}

TEST(ShapeJson, NewPolygonWritesItsSidesAfterItsPoints)
{
    auto pentagon = std::make_shared<NgonShape>(5);
    const Json json = written(pentagon);
    // sides comes right after b, ahead of the colours.
    EXPECT_EQ(keysOf(json), (Strings{"type", "id", "a", "b", "sides", "strokeColor", "fillColor", "strokeWidth"}));
    EXPECT_EQ(json["sides"], 5);
    EXPECT_EQ(json["fillColor"], "#00000000");
}

TEST(ShapeJson, PenWritesItsSegmentsInOrder)
{
    auto pen = std::make_shared<PenShape>();
    pen->addSegment({{1, 2}, {3, 4}, 5});
    const Json json = written(pen);
    // isEraser is written last, after segments.
    EXPECT_EQ(keysOf(json),
              (Strings{"type", "id", "isFinished", "start", "strokeColor", "strokeWidth", "segments", "isEraser"}));
    EXPECT_EQ(keysOf(json["segments"][0]), (Strings{"a", "b", "width"}));
    EXPECT_EQ(json["segments"][0]["b"], Json::array({3.0, 4.0}));
}

TEST(ShapeJson, NewTextWritesItsTransformAlways)
{
    const Json json = written(std::make_shared<TextShape>());
    // A new text writes its transform even though it is identity, and writes its zero bounding
    // rect as two points.
    EXPECT_EQ(keysOf(json), (Strings{"type", "id", "text", "fontName", "fillColor", "fontSize", "transform", "boundingRect"}));
    EXPECT_EQ(json["text"], "");
    EXPECT_EQ(json["fontName"], "Helvetica Neue");
    EXPECT_EQ(json["fillColor"], "#000000ff");
    EXPECT_EQ(json["fontSize"], 24.0);
    EXPECT_EQ(json["transform"], Json::parse(R"({"translation": [0.0, 0.0], "rotation": 0.0, "scale": 1.0})"));
    EXPECT_EQ(json["boundingRect"], Json::parse("[[0.0, 0.0], [0.0, 0.0]]"));
}

// One element read in strict mode: either the shape, or the error.
Result<std::shared_ptr<Drawing>, DecodingError> readOne(const std::string &element)
{
    // document wraps the elements into a whole drawing; in strict mode any bad element turns the
    // whole read into an error.
    return readDrawing(document({element}), {DecodingMode::Strict});
}

ShapePtr readShape(const std::string &element)
{
    // Records a failure with the error message if the read fails. It returns null unless exactly
    // one shape came back, so callers can assert on the result.
    const auto result = readOne(element);
    EXPECT_TRUE(result.hasValue()) << element << ": "
                                   << (result.hasValue() ? "" : result.error().message().toStdString());
    if (!result.hasValue() || result.value()->shapes().size() != 1)
        return nullptr;
    return result.value()->shapes().front();
}

TEST(ShapeJson, OptionalKeysReadAsTheirAbsence)
{
    const auto rect = std::dynamic_pointer_cast<RectShape>(
        readShape(R"({"type": "Rectangle", "id": "R", "a": [1, 2], "b": [3, 4], "fillColor": null, "strokeWidth": 2})"));
    ASSERT_TRUE(rect);
    EXPECT_FALSE(rect->strokeColor().has_value()); // not the new shape's black
    EXPECT_FALSE(rect->fillColor().has_value());
    EXPECT_TRUE(rect->transform().isIdentity());
    EXPECT_EQ(rect->lineStyle(), LineStyle{});

    // sides given as 3.0 is accepted because it is a whole number.
    const auto ngon = std::dynamic_pointer_cast<NgonShape>(
        readShape(R"({"type": "Ngon", "id": "N", "a": [0, 0], "b": [9, 9], "sides": 3.0, "strokeWidth": 1})"));
    ASSERT_TRUE(ngon);
    EXPECT_EQ(ngon->sides(), 3);
    EXPECT_FALSE(ngon->strokeColor().has_value());

    const auto text = std::dynamic_pointer_cast<TextShape>(readShape(
        R"({"type": "Text", "id": "T", "text": "hi", "fontName": "F", "fontSize": 12, "fillColor": "#ff0000ff",
            "explicitWidth": null, "transform": {"translation": [1, 2], "rotation": 0, "scale": 1}})"));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->explicitWidth().has_value());
    // A missing boundingRect key reads as an empty rect.
    expectRect(text->boundingRect(), {});
    // explicitWidth read as null becomes absent, so it is not written back.
    EXPECT_FALSE(written(text).contains("explicitWidth"));

    const auto line = std::dynamic_pointer_cast<LineShape>(
        readShape(R"({"type": "Line", "id": "L", "a": [0, 0], "b": [1, 1], "strokeColor": "#00ff00ff",
                      "strokeWidth": 1, "arrowStyle": null, "capStyle": 7})"));
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->arrowStyle().has_value());
    EXPECT_EQ(line->lineStyle().capStyle, 7); // kept as read
    EXPECT_EQ(written(line)["capStyle"], 7);
}

// One bad element: a readable name, its JSON, the error kind strict mode must give, and the key
// path that error must carry.
struct MalformedCase
{
    const char *name;
    std::string element;
    DecodingError::Kind kind;
    const char *path;
};

void PrintTo(const MalformedCase &c, std::ostream *os)
{
    *os << c.name;
}

class MalformedElement : public testing::TestWithParam<MalformedCase>
{
};

// Strict reads report the element's own error; lenient reads drop it.
TEST_P(MalformedElement, FailsStrictAndIsDroppedLenient)
{
    const MalformedCase &c = GetParam();
    const auto strict = readOne(c.element);
    ASSERT_FALSE(strict.hasValue()) << c.name;
    EXPECT_EQ(strict.error().kind, c.kind) << c.name << ": " << strict.error().message().toStdString();
    EXPECT_EQ(strict.error().path, QString::fromUtf8(c.path)) << c.name;

    // The default mode is lenient: the bad element is dropped, the read succeeds and the drawing
    // has no shapes.
    const auto lenient = readDrawing(document({c.element}));
    ASSERT_TRUE(lenient.hasValue()) << c.name;
    EXPECT_TRUE(lenient.value()->shapes().empty()) << c.name;
}

// Valid heads of required keys; each case adds or leaves out one key, so the element breaks in
// just one way.
const std::string rectHead = R"("type": "Rectangle", "id": "R", "a": [0, 0], "b": [5, 5])";
const std::string textHead = R"("type": "Text", "id": "T", "text": "x", "fontName": "F", "fontSize": 9, "fillColor": "#000000ff")";
const std::string ngonHead = R"("type": "Ngon", "id": "N", "a": [0, 0], "b": [5, 5], "strokeWidth": 1)";

// Most cases report at the offending key, array indices included, such as segments[0].width and
// b[0]. A one-number point, a null id and null sides report UnknownShapeType at shapes[0] itself.
// 1099511627776 is 2^40, past 32 bits, and 1e400 and -123456789e999 overflow a double. Sides of 2
// and 1001 fall outside the accepted count, and 3.5 is not whole.
INSTANTIATE_TEST_SUITE_P(
    Kinds,
    MalformedElement,
    testing::Values(
        MalformedCase{"rect without strokeWidth", "{" + rectHead + "}", DecodingError::Kind::KeyNotFound, "shapes[0].strokeWidth"},
        MalformedCase{"strokeWidth as text", "{" + rectHead + R"(, "strokeWidth": "10"})", DecodingError::Kind::TypeMismatch, "shapes[0].strokeWidth"},
        MalformedCase{"capStyle beyond 32 bits", "{" + rectHead + R"(, "strokeWidth": 1, "capStyle": 1099511627776})", DecodingError::Kind::DataCorrupted, "shapes[0].capStyle"},
        MalformedCase{"transform without scale", "{" + rectHead + R"(, "strokeWidth": 1, "transform": {"translation": [0, 0], "rotation": 0}})", DecodingError::Kind::KeyNotFound, "shapes[0].transform.scale"},
        MalformedCase{"point of one number", "{" + rectHead + R"(, "strokeWidth": 1, "transform": {"translation": [0], "rotation": 0, "scale": 1}})", DecodingError::Kind::UnknownShapeType, "shapes[0]"},
        MalformedCase{"id null", R"({"type": "Ellipse", "id": null, "a": [0, 0], "b": [5, 5], "strokeWidth": 1})", DecodingError::Kind::UnknownShapeType, "shapes[0]"},
        MalformedCase{"angle without c", R"({"type": "Angle", "id": "A", "a": [0, 0], "b": [5, 5], "strokeColor": "#000000ff", "strokeWidth": 1})", DecodingError::Kind::KeyNotFound, "shapes[0].c"},
        MalformedCase{"unknown arrow style", R"({"type": "Line", "id": "L", "a": [0, 0], "b": [5, 5], "strokeColor": "#000000ff", "strokeWidth": 1, "arrowStyle": "fancy"})", DecodingError::Kind::DataCorrupted, "shapes[0].arrowStyle"},
        MalformedCase{"text without transform", "{" + textHead + "}", DecodingError::Kind::KeyNotFound, "shapes[0].transform"},
        MalformedCase{"pen segment without width", R"({"type": "Pen", "id": "P", "isFinished": true, "start": [0, 0], "strokeColor": "#000000ff", "strokeWidth": 1, "segments": [{"a": [0, 0], "b": [1, 1]}], "isEraser": false})", DecodingError::Kind::KeyNotFound, "shapes[0].segments[0].width"},
        MalformedCase{"pen isEraser as a number", R"({"type": "Pen", "id": "P", "isFinished": true, "start": [0, 0], "strokeColor": "#000000ff", "strokeWidth": 1, "segments": [], "isEraser": 1})", DecodingError::Kind::TypeMismatch, "shapes[0].isEraser"},
        MalformedCase{"polygon without sides", "{" + ngonHead + "}", DecodingError::Kind::KeyNotFound, "shapes[0].sides"},
        MalformedCase{"polygon with null sides", "{" + ngonHead + R"(, "sides": null})", DecodingError::Kind::UnknownShapeType, "shapes[0]"},
        MalformedCase{"polygon of 2 sides", "{" + ngonHead + R"(, "sides": 2})", DecodingError::Kind::DataCorrupted, "shapes[0].sides"},
        MalformedCase{"polygon of 1001 sides", "{" + ngonHead + R"(, "sides": 1001})", DecodingError::Kind::DataCorrupted, "shapes[0].sides"},
        MalformedCase{"polygon of 3.5 sides", "{" + ngonHead + R"(, "sides": 3.5})", DecodingError::Kind::DataCorrupted, "shapes[0].sides"},
        MalformedCase{"overflowing coordinate", R"({"type": "Rectangle", "id": "R", "a": [0, 0], "b": [1e400, 5], "strokeWidth": 1})", DecodingError::Kind::DataCorrupted, "shapes[0].b[0]"},
        MalformedCase{"overflowing width", "{" + rectHead + R"(, "strokeWidth": -123456789e999})", DecodingError::Kind::DataCorrupted, "shapes[0].strokeWidth"}),
    [](const testing::TestParamInfo<MalformedCase> &info) {
        // Google Test names may hold only letters, digits and underscores, so every other
        // character becomes '_'. The cast keeps negative char values away from isalnum, which does
        // not accept them.
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(ShapeJson, TextWithoutBoundingRectReadsAndStillRoundTrips)
{
    // The text has the required transform but no boundingRect.
    const auto text = readShape("{" + textHead + R"(, "transform": {"translation": [0, 0], "rotation": 0, "scale": 1}})");
    ASSERT_TRUE(text);
    expectRect(text->boundingRect(), {});
    Drawing again(QSizeF(100, 100));
    again.add(text);
    // Writing must succeed and the strict re-read must equal the drawing, so the empty rect
    // survives the round trip.
    const auto reread = readDrawing(writeDrawing(again).value(), {DecodingMode::Strict});
    ASSERT_TRUE(reread.hasValue());
    EXPECT_TRUE(reread.value()->equals(again));
}

} // namespace
} // namespace limnery::test
