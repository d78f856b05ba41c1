/*
 * Covers shape geometry helpers and shared shape behaviour. It builds rectangles from two or three
 * points, maps points through a ShapeTransform and copies transforms. It also tests hits against
 * the mapped bounding box, the starting values of a new shape, and how user settings apply to each
 * kind. Each check uses exact numbers, so every expected rectangle can be traced by hand.
 */
#include "TestSupport.h"

#include <cmath>
#include <numbers>

namespace limnery::test {
namespace {

TEST(ShapeGeometry, TwoPointRectAndItsGrownBoundingRect)
{
    // Two corners in any order give a normalised rectangle: x from 5 to 10 and y from 20 to 40,
    // that is (5, 20, 5, 20).
    expectRect(twoPointRect({10, 20}, {5, 40}), {5, 20, 5, 20});
    auto rect = std::make_shared<RectShape>();
    rect->setA({10, 20});
    rect->setB({5, 40});
    // The bounding rect grows by half the default stroke width of 10 on each side: 5 less at the
    // origin and 10 more in each size.
    expectRect(rect->boundingRect(), {0, 15, 15, 30});
}

TEST(ShapeGeometry, SquareRectOpensTowardsB)
{
    // The side is the smaller of the two distances. From (10, 10) to (0, 30) that is 10, laid
    // towards B so x runs 0 to 10. Towards (30, 5) it is 5, so y runs 5 to 10. Equal points give
    // an empty square.
    expectRect(squareRect({10, 10}, {0, 30}), {0, 10, 10, 10});
    expectRect(squareRect({10, 10}, {30, 5}), {10, 5, 5, 5});
    expectRect(squareRect({4, 4}, {4, 4}), {4, 4, 0, 0});
}

TEST(ShapeGeometry, ThreePointRect)
{
    // The first two points give a side along y = 100, and the third sets the height, 100 upwards.
    expectRect(threePointRect({200, 100}, {100, 100}, {100, 0}), {100, 0, 100, 100});
}

TEST(ShapeTransform, MapsScaleThenRotateThenTranslate)
{
    const ShapeTransform t{{3, 4}, 0.5, 2};
    const QPointF p = t.map({1, 2});
    const double c = std::cos(0.5);
    const double s = std::sin(0.5);
    // Scale by 2 first, then rotate by 0.5 radians, then add (3, 4).
    expectNear(p, {3 + 2 * (1 * c - 2 * s), 4 + 2 * (1 * s + 2 * c)}, 1e-12);
    // Positive angles turn +x towards +y.
    expectNear(ShapeTransform{{0, 0}, std::numbers::pi / 2, 1}.map({1, 0}), {0, 1}, 1e-12);
}

TEST(ShapeTransform, CopiesAreChangedNotTheOriginal)
{
    const ShapeTransform identity = ShapeTransform::identity();
    EXPECT_TRUE(identity.isIdentity());
    EXPECT_EQ(identity.translated({3, 4}), (ShapeTransform{{3, 4}, 0, 1}));
    EXPECT_EQ(identity.scaled(2).scaled(2).scale, 4);
    // Two turns of 4 radians sum to 8 rather than wrapping past 2π.
    EXPECT_EQ(identity.rotated(4).rotated(4).rotation, 8); // no wrapping
    EXPECT_TRUE(identity.isIdentity());
    EXPECT_FALSE((ShapeTransform{{0, 0}, 0, 1.0000000001}).isIdentity());
    EXPECT_FALSE((ShapeTransform{{1e-300, 0}, 0, 1}) == identity); // exact, not fuzzy
}

struct HitCase
{
    QPointF point;
    bool hit;
};

void PrintTo(const HitCase &c, std::ostream *os)
{
    *os << "(" << c.point.x() << ", " << c.point.y() << ")";
}

class SelectableHitTest : public testing::TestWithParam<HitCase>
{
};

// Bounding rect (0, 0, 10, 10), moved by (100, 50) and scaled by 2: the box
// is [100, 120) x [50, 70), half-open.
TEST_P(SelectableHitTest, UsesTheMappedBoxHalfOpen)
{
    auto rect = std::make_shared<RectShape>();
    rect->setB({10, 10});
    rect->setStrokeWidth(0);
    rect->setTransform({{100, 50}, 0, 2});
    EXPECT_EQ(rect->hitTest(GetParam().point), GetParam().hit) << GetParam().point.x() << "," << GetParam().point.y();
}

// A point just inside the far corner counts; x = 120 or y = 70 exactly does not.
INSTANTIATE_TEST_SUITE_P(Edges,
                         SelectableHitTest,
                         testing::Values(HitCase{{115, 65}, true},
                                         HitCase{{100, 50}, true},
                                         HitCase{{119.999, 69.999}, true},
                                         HitCase{{120, 60}, false},
                                         HitCase{{110, 70}, false},
                                         HitCase{{99, 60}, false}));

TEST(SelectableHitTest, RotatedShapeIsHitInTheCornersOfItsBox)
{
    auto text = std::make_shared<TextShape>();
    text->setBoundingRect({-50, -10, 100, 20});
    text->setTransform({{200, 200}, std::numbers::pi / 4, 1});
    // The box around the rotated rect spans about +-42.4 on both axes; its
    // corner lies well outside the rotated rectangle itself.
    EXPECT_TRUE(text->hitTest({200 + 40, 200 - 40}));
    EXPECT_FALSE(text->hitTest({200 + 45, 200}));
}

TEST(SelectableHitTest, EmptyBoxHoldsNoPoint)
{
    auto text = std::make_shared<TextShape>(); // zero bounding rect
    EXPECT_FALSE(text->hitTest({0, 0}));
    auto line = std::make_shared<LineShape>();
    line->setA({5, 0});
    line->setB({5, 10});
    line->setStrokeWidth(0);
    // A vertical line of width 0 has a box of zero width, so even a point on the line is missed.
    EXPECT_FALSE(line->hitTest({5, 5}));
}

TEST(ShapeDefaults, NewShapesTakeTheSharedStartingValues)
{
    auto rect = std::make_shared<RectShape>();
    EXPECT_EQ(rect->strokeColor(), colors::black);
    EXPECT_EQ(rect->fillColor(), colors::clear);
    EXPECT_EQ(rect->strokeWidth(), 10);
    EXPECT_TRUE(rect->transform().isIdentity());
    // Each new shape gets an id of 36 uppercase characters that differs from the next shape's.
    EXPECT_EQ(rect->id().size(), 36);
    EXPECT_EQ(rect->id(), rect->id().toUpper());
    EXPECT_NE(rect->id(), std::make_shared<RectShape>()->id());
}

TEST(ShapeSettings, StrokeStateFallsBackToBlackAndStandardStateLosesItsFill)
{
    // Settings with both colours absent and width 7.
    const UserSettings settings(std::nullopt, std::nullopt, 7);
    auto line = std::make_shared<LineShape>();
    line->setArrowStyle(LineShape::ArrowStyle::Standard);
    line->applyUserSettings(settings);
    // A line falls back to a black stroke when given no colour, and the settings leave its arrow
    // style alone.
    EXPECT_EQ(line->strokeColor(), colors::black);
    EXPECT_EQ(line->strokeWidth(), 7);
    EXPECT_TRUE(line->arrowStyle().has_value());

    auto rect = std::make_shared<RectShape>();
    rect->applyUserSettings(settings);
    // The rectangle takes both absences as they are and draws neither fill nor stroke.
    EXPECT_FALSE(rect->fillColor().has_value());
    EXPECT_FALSE(rect->strokeColor().has_value());

    auto text = std::make_shared<TextShape>();
    text->applyUserSettings(UserSettings(colors::red, colors::yellow, 3, QStringLiteral("Marker Felt"), 30));
    EXPECT_EQ(text->fillColor(), colors::red);
    EXPECT_EQ(text->fontName(), QStringLiteral("Marker Felt"));
    EXPECT_EQ(text->fontSize(), 30);
    text->applyUserSettings(settings);
    // Given no colour, the text falls back to a black fill.
    EXPECT_EQ(text->fillColor(), colors::black);
}

} // namespace
} // namespace limnery::test
