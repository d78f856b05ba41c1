/*
 * Helpers shared by the drawing tests. They write a drawing or one shape to JSON that keeps its
 * key order, build document bytes for reading, count and compare pixels, compare points and
 * rectangles, and build a drawing holding every shape kind. A failed write, read or render is
 * recorded as a test failure, and the helper then returns an empty value so the calling test
 * carries on.
 */
#pragma once

#include "limnery/Limnery.h"

#include <nlohmann/json.hpp>

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace limnery::test {

using Json = nlohmann::ordered_json;

/** Writes without sorting, so key order is the order the kinds give. */
inline Json written(const Drawing &drawing)
{
    const auto bytes = writeDrawing(drawing);
    // The error message is only read when the write failed; on success the stream gets an empty
    // string.
    EXPECT_TRUE(bytes.hasValue()) << (bytes.hasValue() ? "" : bytes.error().message.toStdString());
    // A failed write yields a null Json rather than stopping the test.
    return bytes.hasValue() ? Json::parse(bytes.value().toStdString()) : Json();
}

/** The JSON object one shape writes for itself. */
inline Json written(const ShapePtr &shape)
{
    // The size plays no part in what the shape writes. The shape is taken as element 0 of
    // "shapes", the only one added.
    Drawing drawing(QSizeF(100, 100));
    drawing.add(shape);
    return written(drawing)["shapes"][0];
}

// Because Json is ordered_json, the keys come back in the order they were written, which lets
// tests check key order.
inline std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (const auto &item : object.items())
        keys.push_back(item.key());
    return keys;
}

/** A document of the given size whose "shapes" holds the given element texts. */
inline QByteArray document(const std::vector<std::string> &elements, const std::string &size = "[100, 100]")
{
    // The size and element texts are pasted in verbatim and unescaped, so each must already be
    // valid JSON. With two "{}" elements and the default size, the result is {"size": [100, 100],
    // "shapes": [{},{}]}.
    std::string text = R"({"size": )" + size + R"(, "shapes": [)";
    for (std::size_t i = 0; i < elements.size(); ++i)
        text += (i ? "," : "") + elements[i];
    text += "]}";
    return QByteArray::fromStdString(text);
}

inline std::shared_ptr<Drawing> readOrFail(const QByteArray &json, DecodingMode mode = DecodingMode::Lenient)
{
    // Lenient is the default, so tests that need strict decoding must pass the mode themselves. On
    // failure a default Drawing is returned.
    auto result = readDrawing(json, {mode});
    EXPECT_TRUE(result.hasValue()) << (result.hasValue() ? "" : result.error().message().toStdString());
    return result.hasValue() ? result.value() : std::make_shared<Drawing>();
}

/** A point colour, unpremultiplied. */
inline QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

inline bool isClear(const QImage &image, int x, int y)
{
    // Only alpha 0 counts as clear, so a faint antialiased edge is not clear.
    return image.pixelColor(x, y).alpha() == 0;
}

/** Opaque and close to the colour (antialiasing aside, interior pixels are exact). */
inline bool isColour(const QImage &image, int x, int y, QColor colour)
{
    const QColor p = image.pixelColor(x, y);
    // Alpha must be exactly 255, while each colour channel may be off by up to 2.
    return p.alpha() == 255 && std::abs(p.red() - colour.red()) <= 2 && std::abs(p.green() - colour.green()) <= 2
        && std::abs(p.blue() - colour.blue()) <= 2;
}

/** Pixels of the image that are not fully transparent. */
inline int paintedPixels(const QImage &image)
{
    // Any alpha above 0 counts, so antialiased edges are included; an empty image gives 0.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    }
    return count;
}

inline QImage renderedAlone(const Drawing &drawing)
{
    // When rendering fails, the result is a null QImage with no pixels, so paintedPixels on it
    // gives 0.
    const std::optional<QImage> image = render(drawing);
    EXPECT_TRUE(image.has_value());
    return image.value_or(QImage());
}

inline void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-3)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

inline void expectRect(const QRectF &actual, const QRectF &expected)
{
    // Each coordinate is compared as a double to within a few units in the last place, so this
    // suits values computed without rounding.
    EXPECT_DOUBLE_EQ(actual.x(), expected.x());
    EXPECT_DOUBLE_EQ(actual.y(), expected.y());
    EXPECT_DOUBLE_EQ(actual.width(), expected.width());
    EXPECT_DOUBLE_EQ(actual.height(), expected.height());
}

/** A drawing with one shape of every kind, each field set away from its default. */
inline std::shared_ptr<Drawing> everyKind()
{
    // Shapes are added in this order, so "shapes" in the written JSON lists rectangle, ellipse,
    // star, triangle, arrow, angle, pen, eraser and text.
    auto drawing = std::make_shared<Drawing>(QSizeF(400, 300));
    LineStyle dashed;
    dashed.capStyle = lineCap::square;
    dashed.joinStyle = lineJoin::bevel;
    dashed.dashPhase = 1.5;
    // Shared by the rectangle and the arrow.
    dashed.dashLengths = std::vector<double>{6, 3.25};

    auto rect = std::make_shared<RectShape>();
    rect->setA({10.5, 20.25});
    rect->setB({60, 70});
    rect->setStrokeColor(Color::fromHexString(u"#12345678"));
    // The rectangle has no fill and the ellipse below has no stroke, so both kinds of absent
    // colour get written.
    rect->setFillColor(std::nullopt);
    rect->setStrokeWidth(3.5);
    rect->setLineStyle(dashed);
    // Translation (5, -7), rotation 0.25 and scale 1.5.
    rect->setTransform({{5, -7}, 0.25, 1.5});
    drawing->add(rect);

    auto ellipse = std::make_shared<EllipseShape>();
    ellipse->setA({100, 20});
    ellipse->setB({150, 60});
    ellipse->setStrokeColor(std::nullopt);
    ellipse->setFillColor(colors::yellow);
    drawing->add(ellipse);

    auto star = std::make_shared<StarShape>();
    star->setA({200, 20});
    star->setB({260, 90});
    star->setFillColor(colors::red);
    drawing->add(star);

    auto triangle = std::make_shared<NgonShape>(3);
    triangle->setA({300, 20});
    triangle->setB({360, 80});
    triangle->setStrokeWidth(2);
    triangle->setTransform({{0, 0}, -0.5, 1});
    drawing->add(triangle);

    auto arrow = std::make_shared<LineShape>();
    arrow->setA({20, 120});
    arrow->setB({120, 160});
    arrow->setArrowStyle(LineShape::ArrowStyle::Standard);
    arrow->setStrokeColor(colors::blue);
    arrow->setLineStyle(dashed);
    drawing->add(arrow);

    auto angle = std::make_shared<AngleShape>();
    angle->setA({300, 200});
    angle->setB({200, 200});
    angle->setC({250, 120});
    angle->setStrokeWidth(4);
    drawing->add(angle);

    auto pen = std::make_shared<PenShape>();
    pen->setStart({20, 250});
    pen->addSegment({{20, 250}, {40, 260}, 8});
    pen->addSegment({{40, 260}, {70, 240}, 6.5});
    pen->setStrokeColor(Color::fromHexString(u"#00ff0080")); // colours are stored to 8 bits
    pen->setTransform({{1, 1}, 0, 1});
    drawing->add(pen);

    auto eraser = std::make_shared<PenShape>();
    eraser->setStart({30, 30});
    // An unfinished eraser with a start point and no segments.
    eraser->setFinished(false);
    eraser->setEraser(true);
    drawing->add(eraser);

    auto text = std::make_shared<TextShape>();
    // A newline, double quotes and a non-ASCII letter make the writer escape and encode the text.
    text->setText(QStringLiteral("Crack\nin \"wall\" \u00e9"));
    text->setFontName(QStringLiteral("Marker Felt"));
    text->setFontSize(18);
    text->setFillColor(colors::red);
    text->setExplicitWidth(120);
    // The box's width matches the explicit width of 120.
    text->setBoundingRect({-58, -20, 120, 40});
    text->setTransform({{200, 260}, 0.1, 1.25});
    drawing->add(text);
    return drawing;
}

} // namespace limnery::test
