/*
 * Tests reading and writing whole drawings as JSON. writeDrawing must round-trip every shape kind
 * byte for byte and refuse non-finite numbers, while readDrawing fails on broken documents in both
 * decoding modes. Faults inside one element split the modes: a lenient read drops that element and
 * keeps its neighbours, while a strict read fails with a kind and a path such as
 * shapes[1].strokeWidth. Element strings are spliced into documents by document, and nested and
 * padded build inputs exactly at or one past the depth and size limits.
 */
#include "TestSupport.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace limnery::test {
namespace {

using Kind = DecodingError::Kind;

// Has no strokeColor key, yet it reads in strict mode, so an ellipse does not need that key.
const std::string ellipse = R"({"type": "Ellipse", "id": "E", "a": [0, 0], "b": [5, 5], "strokeWidth": 1})";
const std::string line = R"({"type": "Line", "id": "L", "a": [0, 0], "b": [5, 5], "strokeColor": "#ff0000ff", "strokeWidth": 1})";
const std::string pen = R"({"type": "Pen", "id": "P", "isFinished": true, "start": [1, 1], "strokeColor": "#000000ff", "strokeWidth": 4, "segments": [], "isEraser": false})";
// A type that no shape kind knows: a lenient read drops it, and a strict read reports it by name.
const std::string unknown = R"({"type": "Blob", "id": "B"})";
// Lacks strokeWidth, so a strict read reports KeyNotFound at that key's path.
const std::string rectWithoutWidth = R"({"type": "Rectangle", "id": "R", "a": [0, 0], "b": [5, 5]})";

std::vector<QString> idsOf(const Drawing &drawing)
{
    std::vector<QString> ids;
    for (const ShapePtr &shape : drawing.shapes())
        ids.push_back(shape->id());
    return ids;
}

TEST(DrawingJson, EveryKindWrittenReadsBackEqual)
{
    const auto drawing = everyKind();
    // Runs with the default options and with both flags set. SortedKeysPutShapesBeforeSize shows
    // that both flags give sorted keys and indented output.
    for (const WriteOptions options : {WriteOptions{}, WriteOptions{true, true}}) {
        const auto bytes = writeDrawing(*drawing, options);
        ASSERT_TRUE(bytes.hasValue()) << bytes.error().message.toStdString();
        const auto back = readDrawing(bytes.value(), {DecodingMode::Strict});
        ASSERT_TRUE(back.hasValue()) << back.error().message().toStdString();
        ASSERT_EQ(back.value()->shapes().size(), drawing->shapes().size());
        for (std::size_t i = 0; i < drawing->shapes().size(); ++i)
            EXPECT_TRUE(back.value()->shapes()[i]->equals(*drawing->shapes()[i])) << drawing->shapes()[i]->type().toStdString();
        EXPECT_TRUE(back.value()->equals(*drawing));
        // And written again, byte for byte the same.
        EXPECT_EQ(writeDrawing(*back.value(), options).value(), bytes.value());
    }
}

TEST(DrawingJson, SortedKeysPutShapesBeforeSize)
{
    const QByteArray bytes = writeDrawing(*everyKind(), {true, true}).value();
    // With sorted keys, "shapes" comes before "size" because h sorts before i. A line that starts
    // with four spaces shows the output is indented.
    EXPECT_LT(bytes.indexOf("\"shapes\""), bytes.indexOf("\"size\""));
    EXPECT_TRUE(bytes.contains("\n    "));
}

TEST(DrawingJson, EmptyDrawingKeepsItsSize)
{
    const Json json = written(Drawing(QSizeF(320, 240)));
    // An empty drawing still writes both keys, with shapes as an empty array.
    EXPECT_EQ(json, Json::parse(R"({"size": [320.0, 240.0], "shapes": []})"));
    const auto back = readOrFail(QByteArray::fromStdString(json.dump()), DecodingMode::Strict);
    EXPECT_EQ(back->size(), QSizeF(320, 240));
    EXPECT_TRUE(back->shapes().empty());
}

TEST(DrawingJson, ElementsKeepTheirStoredOrderAndKinds)
{
    const auto drawing = readOrFail(document({line, ellipse, pen, line}), DecodingMode::Strict);
    ASSERT_EQ(drawing->shapes().size(), 4u);
    EXPECT_EQ(drawing->shapes()[0]->kind(), ShapeKind::Line);
    EXPECT_EQ(drawing->shapes()[1]->kind(), ShapeKind::Ellipse);
    EXPECT_EQ(drawing->shapes()[2]->kind(), ShapeKind::Pen);
    EXPECT_EQ(drawing->shapes()[3]->kind(), ShapeKind::Line);
    EXPECT_EQ(idsOf(*drawing), (std::vector<QString>{QStringLiteral("L"), QStringLiteral("E"), QStringLiteral("P"), QStringLiteral("L")}));
}

/** A valid document whose pen element holds a value nested `levels` deep under a key no kind reads. */
QByteArray nested(int levels)
{
    // For levels 3 this gives "[[[]]]".
    const std::string deep = std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']');
    std::string element = pen;
    // Inserting before the last character, the element's closing brace, makes extra the element's
    // final key.
    element.insert(element.size() - 1, R"(, "extra": )" + deep);
    return document({element});
}

/** A valid document of one ellipse, padded with spaces to `bytes`. */
QByteArray padded(qsizetype bytes)
{
    QByteArray json = document({ellipse});
    // The spaces go after the first byte, so the whole document is exactly bytes long.
    json.insert(1, QByteArray(bytes - json.size(), ' '));
    return json;
}

struct DocumentCase
{
    const char *name;
    QByteArray json;
    Kind kind;
};

void PrintTo(const DocumentCase &c, std::ostream *os)
{
    *os << c.name;
}

class MalformedDocument : public testing::TestWithParam<DocumentCase>
{
};

// Faults at the document level fail even a lenient read. This differs from faults in an element's
// fields, which only a strict read reports.
TEST_P(MalformedDocument, FailsInBothModes)
{
    for (DecodingMode mode : {DecodingMode::Lenient, DecodingMode::Strict}) {
        const auto result = readDrawing(GetParam().json, {mode});
        ASSERT_FALSE(result.hasValue()) << GetParam().name;
        EXPECT_EQ(result.error().kind, GetParam().kind) << GetParam().name << ": " << result.error().message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents,
    MalformedDocument,
    testing::Values(DocumentCase{"not JSON", "{\"size\": [1, 2], ", Kind::DataCorrupted},
                    DocumentCase{"invalid UTF-8", "{\"size\": [1, 2], \"shapes\": [], \"x\": \"\xff\"}", Kind::DataCorrupted},
                    DocumentCase{"not an object", "[1, 2]", Kind::TypeMismatch},
                    DocumentCase{"no shapes", R"({"size": [1, 2]})", Kind::KeyNotFound},
                    DocumentCase{"no size", R"({"shapes": []})", Kind::KeyNotFound},
                    DocumentCase{"size of one number", R"({"size": [1], "shapes": []})", Kind::ValueNotFound},
                    DocumentCase{"size overflowing", R"({"size": [1e999, 2], "shapes": []})", Kind::DataCorrupted},
                    DocumentCase{"shapes not an array", R"({"size": [1, 2], "shapes": {}})", Kind::TypeMismatch},
                    DocumentCase{"element a number", document({ellipse, "3"}), Kind::TypeMismatch},
                    DocumentCase{"element a string", document({"\"Ellipse\""}), Kind::TypeMismatch},
                    DocumentCase{"element null", document({ellipse, "null"}), Kind::ValueNotFound},
                    DocumentCase{"element without type", document({R"({"id": "X"})"}), Kind::KeyNotFound},
                    DocumentCase{"type not a string", document({R"({"type": 4})"}), Kind::TypeMismatch},
                    DocumentCase{"type null", document({R"({"type": null})"}), Kind::ValueNotFound},
                    DocumentCase{"nested 100000 deep", nested(100000), Kind::DataCorrupted},
                    DocumentCase{"one level too deep", nested(maxNestingDepth - 2), Kind::DataCorrupted},
                    DocumentCase{"over the size cap", padded(maxDocumentBytes + 1), Kind::DataCorrupted}),
    [](const testing::TestParamInfo<DocumentCase> &info) {
        // Test names may hold only letters, digits and underscores, so "invalid UTF-8" becomes
        // invalid_UTF_8.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(DrawingJson, DocumentsAtTheLimitsRead)
{
    // root, shapes, the element and its key's arrays: exactly the limit.
    EXPECT_EQ(readOrFail(nested(maxNestingDepth - 3), DecodingMode::Strict)->shapes().size(), 1u);
    EXPECT_EQ(readOrFail(padded(maxDocumentBytes), DecodingMode::Strict)->shapes().size(), 1u);
}

TEST(DrawingJson, DeepAndHugeDocumentsAreRefusedWithinASecond)
{
    // Both a 100000-deep nesting and a 73 MiB padded document must be turned away as DataCorrupted
    // within a second of steady-clock time.
    for (const QByteArray &json : {nested(100000), padded(73 * 1024 * 1024)}) {
        const auto started = std::chrono::steady_clock::now();
        const auto result = readDrawing(json, {DecodingMode::Strict});
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        ASSERT_FALSE(result.hasValue());
        EXPECT_EQ(result.error().kind, Kind::DataCorrupted) << result.error().message().toStdString();
    }
}

TEST(DrawingJson, UnknownKindIsDroppedLenientAndNamedStrict)
{
    const QByteArray json = document({ellipse, unknown, line});
    // Read without a mode, the document keeps E and L and loses the Blob between them without an
    // error.
    EXPECT_EQ(idsOf(*readOrFail(json)), (std::vector<QString>{QStringLiteral("E"), QStringLiteral("L")}));
    const auto strict = readDrawing(json, {DecodingMode::Strict});
    ASSERT_FALSE(strict.hasValue());
    EXPECT_EQ(strict.error().kind, Kind::UnknownShapeType);
    EXPECT_EQ(strict.error().typeWord, QStringLiteral("Blob"));
    EXPECT_TRUE(strict.error().isEngineError());
}

TEST(DrawingJson, MalformedElementIsDroppedAndItsNeighboursRemain)
{
    const QByteArray json = document({ellipse, rectWithoutWidth, line});
    EXPECT_EQ(idsOf(*readOrFail(json)), (std::vector<QString>{QStringLiteral("E"), QStringLiteral("L")}));
    const auto strict = readDrawing(json, {DecodingMode::Strict});
    ASSERT_FALSE(strict.hasValue());
    EXPECT_EQ(strict.error().kind, Kind::KeyNotFound);
    // The path counts elements as stored, so the rectangle is shapes[1], after the valid ellipse.
    EXPECT_EQ(strict.error().path, QStringLiteral("shapes[1].strokeWidth"));
}

TEST(DrawingJson, NonFiniteNumberMakesOnlyItsElementMalformed)
{
    // 1e400 is beyond the double range, so this element is malformed and a lenient read drops it.
    const std::string huge = R"({"type": "Ellipse", "id": "H", "a": [0, 0], "b": [5, 5], "strokeWidth": 1e400})";
    // The same text inside a string is no number and stays as it is.
    const std::string quoted = R"({"type": "Ellipse", "id": "1e400", "a": [0, 0], "b": [5, 5], "strokeWidth": 1e-400})";
    const QByteArray json = document({ellipse, huge, quoted});
    const auto drawing = readOrFail(json);
    EXPECT_EQ(idsOf(*drawing), (std::vector<QString>{QStringLiteral("E"), QStringLiteral("1e400")}));
    EXPECT_EQ(std::dynamic_pointer_cast<EllipseShape>(drawing->shapes()[1])->strokeWidth(), 0.0);
    const auto strict = readDrawing(json, {DecodingMode::Strict});
    ASSERT_FALSE(strict.hasValue());
    EXPECT_EQ(strict.error().kind, Kind::DataCorrupted);
    EXPECT_EQ(strict.error().path, QStringLiteral("shapes[1].strokeWidth"));
}

TEST(DrawingJson, StrictnessBelongsToEachRead)
{
    const QByteArray json = document({ellipse, unknown});
    EXPECT_EQ(readOrFail(json)->shapes().size(), 1u);
    EXPECT_FALSE(readDrawing(json, {DecodingMode::Strict}).hasValue());
    // A strict read earlier changes nothing for a later lenient one, on any thread.
    std::size_t onAnotherThread = 0;
    std::thread([&] { onAnotherThread = readOrFail(json)->shapes().size(); }).join();
    EXPECT_EQ(onAnotherThread, 1u);
    EXPECT_EQ(readOrFail(json)->shapes().size(), 1u);
}

TEST(DrawingJson, RepeatedIdsBothRead)
{
    // Ids need not be unique: the same ellipse text twice gives two shapes, even in strict mode.
    EXPECT_EQ(readOrFail(document({ellipse, ellipse}), DecodingMode::Strict)->shapes().size(), 2u);
}

TEST(DrawingJson, NonFiniteNumbersAreNeverWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    auto drawing = everyKind();
    auto rect = std::dynamic_pointer_cast<RectShape>(drawing->shapes().front());
    rect->setStrokeWidth(nan);
    // The writer fails rather than emit a non-finite number, and its message names the shape's id
    // and the offending key.
    auto result = writeDrawing(*drawing);
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(result.error().message.contains(rect->id()));
    EXPECT_TRUE(result.error().message.contains(QStringLiteral("strokeWidth")));

    rect->setStrokeWidth(1);
    auto pen = std::make_shared<PenShape>();
    // One infinite coordinate inside a pen segment is enough to refuse the whole drawing.
    pen->addSegment({{0, 0}, {inf, 1}, 1});
    drawing->add(pen);
    EXPECT_FALSE(writeDrawing(*drawing).hasValue());

    // The drawing's own size is checked as well as its shapes.
    Drawing unsized(QSizeF(inf, 10));
    EXPECT_FALSE(writeDrawing(unsized).hasValue());

    auto text = std::make_shared<TextShape>();
    text->setExplicitWidth(nan);
    Drawing withText(QSizeF(10, 10));
    withText.add(text);
    EXPECT_FALSE(writeDrawing(withText).hasValue());
}

TEST(DrawingJson, PolygonWithSidesOutOfRangeIsNotWritten)
{
    Drawing drawing(QSizeF(10, 10));
    // A two-sided polygon can be built and added, but writing it is refused.
    drawing.add(std::make_shared<NgonShape>(2));
    EXPECT_FALSE(writeDrawing(drawing).hasValue());
}

} // namespace
} // namespace limnery::test
