/*
 * Checks that every pixel a shape's render() paints lies inside its paintedBounds(), using one
 * shape per kind with strokes, joins, caps, dashes, transforms and text chosen to stick out. Each
 * case is a name and a factory. The test renders into a transparent 600 x 600 image and walks
 * every pixel. It fails at the first painted pixel that lies outside the bounds rounded out to
 * whole pixels. standard() builds a styled two-point shape, and turned() sets a transform on a
 * shape and hands it back.
 */
#include "TestSupport.h"

#include <QPainter>

#include <numbers>

namespace limnery::test {
namespace {

struct BoundsCase
{
    const char *name;
    // A factory, so each run gets a fresh shape.
    std::function<ShapePtr()> make;
};

void PrintTo(const BoundsCase &c, std::ostream *os)
{
    *os << c.name;
}

class PaintedBounds : public testing::TestWithParam<BoundsCase>
{
};

// Renderers paint each shape only within this box; nothing may fall outside it.
TEST_P(PaintedBounds, HoldEveryPaintedPixel)
{
    const ShapePtr shape = GetParam().make();
    QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
    // Cleared to transparent so that any alpha above zero marks a pixel the shape painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    shape->render(painter);
    painter.end();
    // toAlignedRect rounds outward, so a bound with a fractional edge still contains the pixels it
    // partly covers.
    const QRect box = shape->paintedBounds().toAlignedRect();
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() == 0)
                continue;
            ++painted;
            ASSERT_TRUE(box.contains(x, y)) << GetParam().name << ": (" << x << ", " << y << ") outside "
                                            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        }
    }
    // Guards against a shape lying off the image, which would otherwise pass with nothing to
    // check.
    EXPECT_GT(painted, 0) << GetParam().name;
}

template <typename T>
std::shared_ptr<T> standard(QPointF a, QPointF b, double width, std::int32_t join, std::int32_t cap)
{
    auto shape = std::make_shared<T>();
    shape->setA(a);
    shape->setB(b);
    shape->setStrokeWidth(width);
    // The yellow fill makes closed shapes paint their inside as well as their stroke.
    shape->setFillColor(colors::yellow);
    shape->lineStyle().joinStyle = join;
    shape->lineStyle().capStyle = cap;
    return shape;
}

// Hands back the same shape so that a construction can be wrapped inline.
ShapePtr turned(ShapePtr shape, ShapeTransform transform)
{
    shape->setTransform(transform);
    return shape;
}

// The cases target parts a plain bounding box can miss: miter joins, square caps, a dash phase, a
// stroke 30 wide on a 6 x 6 star, an arrowhead, an angle's label, pen segments wider than the
// shape's width, a pen with no segments and text wider than its box.
INSTANTIATE_TEST_SUITE_P(
    Kinds,
    PaintedBounds,
    testing::Values(
        BoundsCase{"mitred rectangle", [] { return standard<RectShape>({200, 200}, {400, 260}, 20, lineJoin::miter, lineCap::butt); }},
        BoundsCase{"turned ellipse", [] { return turned(standard<EllipseShape>({-80, -40}, {80, 40}, 12, lineJoin::round, lineCap::round), {{300, 300}, 0.7, 1.5}); }},
        BoundsCase{"mitred star", [] { return standard<StarShape>({200, 200}, {400, 400}, 12, lineJoin::miter, lineCap::square); }},
        BoundsCase{"dashed star", [] {
            auto star = standard<StarShape>({200, 200}, {400, 400}, 8, lineJoin::round, lineCap::square);
            // The dash phase shifts where dashes fall on the star's points.
            star->lineStyle().dashPhase = 3;
            star->lineStyle().dashLengths = std::vector<double>{12, 5};
            return star;
        }},
        BoundsCase{"mirrored star", [] { return standard<StarShape>({300, 300}, {306, 306}, 30, lineJoin::miter, lineCap::round); }},
        BoundsCase{"mitred triangle", [] {
            auto triangle = std::make_shared<NgonShape>(3);
            triangle->setA({250, 250});
            triangle->setB({350, 350});
            triangle->setStrokeWidth(14);
            triangle->lineStyle().joinStyle = lineJoin::miter;
            return triangle;
        }},
        BoundsCase{"square-capped arrow", [] {
            auto line = std::make_shared<LineShape>();
            line->setA({150, 400});
            line->setB({420, 180});
            line->setStrokeWidth(16);
            line->lineStyle().capStyle = lineCap::square;
            line->setArrowStyle(LineShape::ArrowStyle::Standard);
            return line;
        }},
        BoundsCase{"angle with its label", [] {
            auto angle = std::make_shared<AngleShape>();
            angle->setA({420, 300});
            angle->setB({300, 300});
            angle->setC({290, 420});
            angle->setStrokeWidth(9);
            // A scale of 1.2 about the origin both moves and enlarges the angle and its label.
            return turned(angle, {{0, 0}, 0, 1.2});
        }},
        BoundsCase{"pen of varied widths", [] {
            auto pen = std::make_shared<PenShape>();
            pen->setStart({200, 300});
            pen->setStrokeWidth(4);
            pen->addSegment({{200, 300}, {260, 250}, 4});
            // This segment is 25 wide, far wider than the shape's stroke width of 4.
            pen->addSegment({{260, 250}, {330, 360}, 25});
            pen->addSegment({{330, 360}, {380, 300}, 9});
            return turned(pen, {{20, -30}, -0.4, 1.1});
        }},
        BoundsCase{"pen dot", [] {
            auto dot = std::make_shared<PenShape>();
            dot->setStart({300, 300});
            // No segments are added, only a start point painted with width 40.
            dot->setStrokeWidth(40);
            return dot;
        }},
        BoundsCase{"turned text", [] {
            auto text = std::make_shared<TextShape>();
            text->setText(QStringLiteral("Damp patch, Wall W2 — Élodie"));
            text->setBoundingRect({-118, -40, 240, 80});
            text->setFontSize(28);
            return turned(text, {{300, 300}, std::numbers::pi / 5, 1.3});
        }},
        BoundsCase{"text in a box narrower than a glyph", [] {
            auto text = std::make_shared<TextShape>();
            text->setText(QStringLiteral("WWW"));
            // The box is 6 wide for 40-point text, so the glyphs spill out of it sideways.
            text->setBoundingRect({-3, -60, 6, 200});
            text->setFontSize(40);
            return turned(text, {{300, 250}, 0, 1});
        }}),
    [](const testing::TestParamInfo<BoundsCase> &info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_'.
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

} // namespace
} // namespace limnery::test
