/*
 * Renders small drawings to images and checks single pixels to pin down how shapes paint: stroke
 * placement, transforms, missing colours, fills, arrowheads, dashes, pen strokes, the eraser, text
 * and angle labels. Helpers at the top build a two-point shape, render one shape in a drawing of
 * its own, or make an opaque image to render over as a photograph. Later tests cover sizing: a
 * requested output size, a photograph of another shape, a pixel scale, and sizes that yield no
 * image. A final test renders on another thread, and its image must match the main one.
 */
#include "TestSupport.h"


#include <QPainter>

#include <optional>
#include <thread>

namespace limnery::test {
namespace {

// Opaque colours to compare rendered pixels against; the colors:: values are the ones given to
// shapes.
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);
const QColor blue(0, 0, 255);

// Builds any shape set by two corner points a and b, with stroke and fill each optional; nullopt
// means that part is not drawn.
template <typename T>
std::shared_ptr<T> closed(QPointF a, QPointF b, std::optional<Color> stroke, std::optional<Color> fill, double width)
{
    auto shape = std::make_shared<T>();
    shape->setA(a);
    shape->setB(b);
    shape->setStrokeColor(stroke);
    shape->setFillColor(fill);
    shape->setStrokeWidth(width);
    return shape;
}

// Each call makes a fresh drawing holding just this shape, so a test can render the same shape
// again after changing it.
QImage renderOne(const ShapePtr &shape, QSizeF size = QSizeF(40, 40))
{
    Drawing drawing(size);
    drawing.add(shape);
    return renderedAlone(drawing);
}

QImage filled(QSize size, QColor colour)
{
    // RGB32 has no alpha, so the image is fully opaque and shows this colour wherever the drawing
    // paints nothing.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(Rendering, StrokeLiesOverTheFillHalfInsideHalfOutside)
{
    // The rectangle's edge is at x = 10 and the stroke is 4 wide, so blue covers 8 to 12. Pixels 8
    // and 11 are blue, pixel 12 is the red fill and pixel 7 is clear.
    const QImage image = renderOne(closed<RectShape>({10, 10}, {30, 30}, colors::blue, colors::red, 4));
    EXPECT_TRUE(isColour(image, 20, 20, red));
    EXPECT_TRUE(isColour(image, 8, 20, blue));
    EXPECT_TRUE(isColour(image, 11, 20, blue));
    EXPECT_TRUE(isColour(image, 12, 20, red));
    EXPECT_TRUE(isClear(image, 7, 20));
}

TEST(Rendering, TransformScalesTheStrokeToo)
{
    auto rect = closed<RectShape>({5, 5}, {15, 15}, colors::blue, colors::red, 2);
    // Scale 2 about the origin puts the edges at 10 and 30 and doubles the stroke to 4. That gives
    // the same band of 8 to 12 as the test above.
    rect->setTransform({{0, 0}, 0, 2});
    const QImage image = renderOne(rect);
    EXPECT_TRUE(isColour(image, 8, 20, blue));
    EXPECT_TRUE(isColour(image, 11, 20, blue));
    EXPECT_TRUE(isColour(image, 12, 20, red));
    EXPECT_TRUE(isClear(image, 7, 20));
}

TEST(Rendering, NoColourMeansThatPartIsNotDrawn)
{
    EXPECT_EQ(paintedPixels(renderOne(closed<RectShape>({5, 5}, {30, 30}, std::nullopt, std::nullopt, 4))), 0);
    const QImage outline = renderOne(closed<RectShape>({5, 5}, {30, 30}, colors::blue, std::nullopt, 2));
    EXPECT_TRUE(isClear(outline, 20, 20));
    // Width 2 around the edge at x = 5 covers 4 to 6, so pixel 5 is blue while the unfilled inside
    // stays clear.
    EXPECT_TRUE(isColour(outline, 5, 20, blue));
}

TEST(Rendering, EllipseStarAndPolygonFillTheirOutlines)
{
    // The ellipse fills its 40 by 40 box, so the centre is red and the corner, outside the curve,
    // is clear.
    const QImage ellipse = renderOne(closed<EllipseShape>({0, 0}, {40, 40}, std::nullopt, colors::red, 0));
    EXPECT_TRUE(isColour(ellipse, 20, 20, red));
    EXPECT_TRUE(isClear(ellipse, 1, 1));

    // Width 0: r = 10, tips at 25, so the top tip reaches above the square.
    Drawing drawing(QSizeF(40, 40));
    // The box from (0, 10) to (40, 50) centres the star at (20, 30). The check at y = 8 lies past
    // the box's top edge at 10.
    auto star = closed<StarShape>({0, 10}, {40, 50}, std::nullopt, colors::red, 0);
    drawing.add(star);
    const QImage starImage = renderedAlone(drawing);
    EXPECT_TRUE(isColour(starImage, 20, 30, red));
    EXPECT_TRUE(isColour(starImage, 20, 13, red));
    EXPECT_TRUE(isColour(starImage, 20, 8, red)); // above the square
    EXPECT_TRUE(isClear(starImage, 1, 38));

    auto triangle = std::make_shared<NgonShape>(3);
    triangle->setB({40, 40});
    triangle->setStrokeColor(std::nullopt);
    triangle->setFillColor(colors::red);
    triangle->setStrokeWidth(0);
    const QImage triangleImage = renderOne(triangle);
    EXPECT_TRUE(isColour(triangleImage, 20, 20, red));
    EXPECT_TRUE(isClear(triangleImage, 20, 35)); // below the base at 30
    EXPECT_TRUE(isClear(triangleImage, 2, 2));
}

TEST(Rendering, ArrowheadIsFilledBeyondTheLineEnd)
{
    auto line = std::make_shared<LineShape>();
    line->setA({0, 20});
    line->setB({60, 20});
    line->setStrokeWidth(4);
    line->setStrokeColor(colors::blue);
    // Without an arrow, (64, 19) lies beyond the line end at x = 60 and stays clear.
    EXPECT_TRUE(isClear(renderOne(line, QSizeF(80, 40)), 64, 19));
    line->setArrowStyle(LineShape::ArrowStyle::Standard);
    const QImage image = renderOne(line, QSizeF(80, 40));
    EXPECT_TRUE(isColour(image, 64, 19, blue));
    // (56, 16) lies above the 4-wide line's band of 18 to 22, so only a head wider than the line
    // can paint it.
    EXPECT_TRUE(isColour(image, 56, 16, blue));
    EXPECT_TRUE(isColour(image, 30, 19, blue));
}

// One dash scenario: the phase and lengths to set on the line style, plus the x positions at y = 9
// expected to be painted and expected to be clear.
struct DashCase
{
    std::optional<double> phase;
    std::optional<std::vector<double>> lengths;
    std::vector<int> painted;
    std::vector<int> clear;
};

// Google Test uses PrintTo to describe a parameter in failure output; here it shows the phase and
// the number of lengths.
void PrintTo(const DashCase &c, std::ostream *os)
{
    *os << "phase " << (c.phase ? std::to_string(*c.phase) : "none") << ", " << (c.lengths ? std::to_string(c.lengths->size()) : "no") << " lengths";
}

class Dashes : public testing::TestWithParam<DashCase>
{
};

// A line along y = 10 of width 4 with butt caps; x positions sampled on it.
TEST_P(Dashes, AreAbsoluteLengthsDrawnOnlyWithBothParts)
{
    auto line = std::make_shared<LineShape>();
    line->setA({0, 10});
    line->setB({100, 10});
    line->setStrokeWidth(4);
    line->lineStyle().capStyle = lineCap::butt;
    line->lineStyle().dashPhase = GetParam().phase;
    line->lineStyle().dashLengths = GetParam().lengths;
    const QImage image = renderOne(line, QSizeF(100, 20));
    for (int x : GetParam().painted)
        EXPECT_TRUE(isColour(image, x, 9, Qt::black)) << "x = " << x;
    for (int x : GetParam().clear)
        EXPECT_TRUE(isClear(image, x, 9)) << "x = " << x;
}

// With lengths 10, 10 and phase 0, dashes cover 0 to 10, 20 to 30 and so on. Phase 5 shifts the
// pattern back by 5, so the first dash ends at 5 and the next runs 15 to 25. A single length
// repeats as both dash and gap. A missing phase, missing lengths or a negative length each give a
// solid line.
INSTANTIATE_TEST_SUITE_P(Patterns,
                         Dashes,
                         testing::Values(DashCase{0.0, std::vector<double>{10, 10}, {5, 25, 45}, {15, 35}},
                                         DashCase{5.0, std::vector<double>{10, 10}, {2, 17}, {7, 27}},
                                         DashCase{0.0, std::vector<double>{10}, {5, 25}, {15, 35}}, // odd count repeats
                                         DashCase{0.0, std::nullopt, {5, 15, 25}, {}},
                                         DashCase{std::nullopt, std::vector<double>{10, 10}, {5, 15, 25}, {}},
                                         DashCase{0.0, std::vector<double>{-1, 10}, {5, 15, 25}, {}}));

TEST(Rendering, AbsurdlyFineDashDoesNotHang)
{
    auto line = std::make_shared<LineShape>();
    line->setA({0, 10});
    line->setB({1000, 10});
    line->lineStyle().dashPhase = 0;
    line->lineStyle().dashLengths = std::vector<double>{1e-9, 1e-9};
    // Lengths of 1e-9 over 1000 units would mean about 5 × 10^11 dash pairs; the only check is
    // that rendering returns.
    renderOne(line, QSizeF(1000, 20)); // finishes within the test's time limit
}

TEST(Rendering, PenDotStrokeAndItsTransform)
{
    auto dot = std::make_shared<PenShape>();
    dot->setStart({20, 20});
    // A pen shape with only a start is drawn as a dot. It covers (20, 20) but not the point 6
    // units to its right.
    EXPECT_TRUE(isColour(renderOne(dot), 20, 20, Qt::black));
    EXPECT_TRUE(isClear(renderOne(dot), 26, 20));
    // Translating by (10, 0) moves the dot to (30, 20).
    dot->setTransform({{10, 0}, 0, 1});
    EXPECT_TRUE(isColour(renderOne(dot), 30, 20, Qt::black));
    // An unfinished pen shape paints nothing, even with a start set.
    dot->setFinished(false);
    EXPECT_EQ(paintedPixels(renderOne(dot)), 0);

    auto stroke = std::make_shared<PenShape>();
    stroke->setStart({0, 20});
    stroke->addSegment({{0, 20}, {40, 20}, 4});
    const QImage image = renderOne(stroke);
    // The segment is 4 wide along y = 20 and covers 18 to 22: row 19 is inside it, row 25 is
    // outside.
    EXPECT_TRUE(isColour(image, 20, 19, Qt::black));
    EXPECT_TRUE(isClear(image, 20, 25));
}

TEST(Rendering, EraserClearsTheAnnotationOnlyAndLeavesThePainterAsFound)
{
    Drawing drawing(QSizeF(40, 40));
    drawing.add(closed<RectShape>({0, 0}, {40, 40}, std::nullopt, colors::red, 0));
    auto eraser = std::make_shared<PenShape>();
    eraser->setStart({20, 20});
    eraser->setEraser(true);
    drawing.add(eraser);
    // Order matters here: the red rectangle lies under the eraser, and the blue one is added after
    // it.
    drawing.add(closed<RectShape>({28, 28}, {36, 36}, std::nullopt, colors::blue, 0));

    const QImage alone = renderedAlone(drawing);
    // Rendered alone, the eraser clears the red beneath it to transparency.
    EXPECT_TRUE(isClear(alone, 20, 20));
    EXPECT_TRUE(isColour(alone, 5, 5, red));
    EXPECT_TRUE(isColour(alone, 32, 32, blue)); // drawn normally after the eraser

    // Over a photograph the eraser removes only annotation, so the green photograph shows where
    // the red was cleared.
    const QImage over = renderOver(drawing, filled({40, 40}, green)).value();
    EXPECT_TRUE(isColour(over, 20, 20, green)); // the photograph shows through
    EXPECT_TRUE(isColour(over, 5, 5, red));
}

TEST(Rendering, TextDrawsInItsBoxUnlessBeingEdited)
{
    auto text = std::make_shared<TextShape>();
    text->setText(QStringLiteral("Hello"));
    text->setBoundingRect({10, 10, 180, 40});
    // The box runs from x 10 to 190 and from y 10 to 50. Text paints only inside it, so the 10
    // columns on the left and the rows from 52 down are empty.
    const QImage image = renderOne(text, QSizeF(200, 60));
    EXPECT_GT(paintedPixels(image), 50);
    EXPECT_EQ(paintedPixels(image.copy(0, 0, 10, 60)), 0);
    EXPECT_EQ(paintedPixels(image.copy(0, 52, 200, 8)), 0);

    // A text shape that is being edited is not drawn.
    text->setBeingEdited(true);
    EXPECT_EQ(paintedPixels(renderOne(text, QSizeF(200, 60))), 0);
    text->setBeingEdited(false);
    text->setBoundingRect({10, 10, 180, 5}); // no line fits
    EXPECT_EQ(paintedPixels(renderOne(text, QSizeF(200, 60))), 0);
    text->setBoundingRect({}); // as read from a file without a box
    EXPECT_EQ(paintedPixels(renderOne(text, QSizeF(200, 60))), 0);
}

TEST(Rendering, AngleLabelStandsOnTheBisector)
{
    auto angle = std::make_shared<AngleShape>();
    // a and c lie 50 from the vertex b along +x and -y. That makes a right angle, whose bisector
    // runs at 45 degrees between the legs.
    angle->setA({150, 100});
    angle->setB({100, 100});
    angle->setC({100, 50});
    angle->setStrokeWidth(2);
    // The label's top left is at (124.1, 61.9); the legs run along y = 100 and x = 100.
    EXPECT_GT(paintedPixels(renderOne(angle, QSizeF(200, 200)).copy(124, 62, 30, 20)), 10);
    angle->setC(angle->a()); // first leg only: no arc, no label
    EXPECT_EQ(paintedPixels(renderOne(angle, QSizeF(200, 200)).copy(110, 55, 50, 40)), 0);
}

TEST(Rendering, DrawingIsScaledToTheRequestedSize)
{
    Drawing drawing(QSizeF(100, 100));
    drawing.add(closed<RectShape>({10, 10}, {20, 20}, std::nullopt, colors::red, 0));
    // The 100 by 100 drawing is doubled to 200 by 200, so the rectangle from 10 to 20 lands at 20
    // to 40. Pixel 30 is red, while pixels 15 and 50 are clear.
    const QImage image = render(drawing, QSizeF(200, 200)).value();
    EXPECT_EQ(image.size(), QSize(200, 200));
    EXPECT_TRUE(isColour(image, 30, 30, red));
    EXPECT_TRUE(isClear(image, 50, 50));
    EXPECT_TRUE(isClear(image, 15, 15));
}

TEST(Rendering, OverAPhotographOfAnotherSizeEachAxisScalesApart)
{
    Drawing drawing(QSizeF(100, 100));
    drawing.add(closed<RectShape>({40, 40}, {60, 60}, std::nullopt, colors::red, 0));
    // Width scales by 2 and height by 1, so the rectangle from 40 to 60 covers x 80 to 120 and y
    // 40 to 60. (70, 50) and (100, 35) fall outside it and show the green photograph.
    const QImage image = renderOver(drawing, filled({200, 100}, green)).value();
    EXPECT_EQ(image.size(), QSize(200, 100));
    EXPECT_TRUE(isColour(image, 100, 50, red));
    EXPECT_TRUE(isColour(image, 85, 45, red));
    EXPECT_TRUE(isColour(image, 70, 50, green));
    EXPECT_TRUE(isColour(image, 100, 35, green));
    EXPECT_TRUE(isColour(image, 0, 0, green));
}

TEST(Rendering, ScaleMultipliesThePixels)
{
    Drawing drawing(QSizeF(50, 40));
    drawing.add(closed<RectShape>({10, 10}, {20, 20}, std::nullopt, colors::red, 0));
    // Scale 2 doubles the pixel count to 100 by 80 and records it as the device pixel ratio. The
    // rectangle from 10 to 20 then covers pixels 20 to 40.
    const QImage image = render(drawing, std::nullopt, 2).value();
    EXPECT_EQ(image.size(), QSize(100, 80));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    EXPECT_TRUE(isColour(image, 30, 30, red));
    EXPECT_TRUE(isClear(image, 50, 50));
    // A scale of 0 yields the drawing's own size rather than no image.
    EXPECT_EQ(render(drawing, std::nullopt, 0)->size(), QSize(50, 40));
}

TEST(Rendering, WithoutAPhotographTheDrawingRendersAlone)
{
    Drawing drawing(QSizeF(30, 20));
    // An empty QImage as the photograph means no photograph: the result takes the drawing's size
    // and is transparent.
    const QImage image = renderOver(drawing, QImage()).value();
    EXPECT_EQ(image.size(), QSize(30, 20));
    EXPECT_EQ(paintedPixels(image), 0);
}

TEST(Rendering, NoAreaGivesNoImage)
{
    auto shape = closed<RectShape>({0, 0}, {10, 10}, colors::red, colors::red, 2);
    // A zero or negative width or height in the drawing yields no image, whatever output size or
    // photograph is asked for.
    for (QSizeF size : {QSizeF(0, 100), QSizeF(100, 0), QSizeF(0, 0), QSizeF(-10, 10)}) {
        Drawing drawing(size);
        drawing.add(shape);
        EXPECT_FALSE(render(drawing).has_value());
        EXPECT_FALSE(render(drawing, QSizeF(50, 50)).has_value());
        EXPECT_FALSE(renderOver(drawing, filled({50, 50}, green)).has_value());
    }
    Drawing sized(QSizeF(10, 10));
    EXPECT_FALSE(render(sized, QSizeF(0, 10)).has_value());
    // A 1e7 by 1e7 image would need 10^14 pixels, so render returns no value.
    EXPECT_FALSE(render(sized, QSizeF(1e7, 1e7)).has_value()); // too large to make
}

TEST(Rendering, WorkerThreadRendersTheSame)
{
    const auto drawing = everyKind();
    const QImage here = renderedAlone(*drawing);
    QImage there;
    std::thread([&] {
        // The thread works on a drawing read back from its written form rather than on the main
        // thread's object.
        const auto own = readDrawing(writeDrawing(*drawing).value()).value();
        there = render(*own).value();
    }).join();
    EXPECT_GT(paintedPixels(here), 1000);
    // everyKind holds shapes of every kind. More than 1000 painted pixels shows the comparison is
    // not between two empty images.
    EXPECT_EQ(here, there);
}

} // namespace
} // namespace limnery::test
