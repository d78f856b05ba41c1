/*
 * Checks where NgonShape places its corners inside the square its drag spans. It also checks its
 * vertex list, its hit test and the side counts it accepts. Each parameterised case gives a drag,
 * a stroke width, a side count and expected corners. These are compared with the outline path,
 * whose first sides + 1 elements run through every corner and back to the first.
 */
#include "TestSupport.h"

namespace limnery::test {
namespace {

struct PolygonCase
{
    QPointF a;
    QPointF b;
    double width;
    int sides;
    std::vector<QPointF> corners;
};

// Lets the test framework print a case readably in failure messages.
void PrintTo(const PolygonCase &c, std::ostream *os)
{
    *os << c.sides << " sides from (" << c.a.x() << ", " << c.a.y() << ") to (" << c.b.x() << ", " << c.b.y() << ")";
}

class NgonCorners : public testing::TestWithParam<PolygonCase>
{
};

TEST_P(NgonCorners, StandInTheSquareFirstCornerUp)
{
    const PolygonCase &c = GetParam();
    NgonShape shape(c.sides);
    shape.setA(c.a);
    shape.setB(c.b);
    shape.setStrokeWidth(c.width);
    const QPainterPath outline = shape.outline();
    // Through every corner in turn and back to the first.
    ASSERT_GE(outline.elementCount(), c.sides + 1);
    // Only the listed corners are compared, so a case may give just the first one.
    for (std::size_t i = 0; i < c.corners.size(); ++i)
        expectNear(outline.elementAt(int(i)), c.corners[i]);
    // Element number sides closes the outline back on the first corner.
    expectNear(outline.elementAt(c.sides), c.corners.front());
}

// In the first case the centre is (50, 50) and the radius is 50 - 5 = 45: half the square less
// half the stroke. The first corner points straight up at (50, 5). The next lies 120 degrees on,
// at (50 + 45 sin 60, 50 + 45 cos 60) = (88.971, 72.5).
INSTANTIATE_TEST_SUITE_P(
    Worked,
    NgonCorners,
    testing::Values(
        PolygonCase{{0, 0}, {100, 100}, 10, 3, {{50, 5}, {88.971, 72.5}, {11.029, 72.5}}},
        PolygonCase{{0, 0},
                    {100, 100},
                    10,
                    5,
                    {{50, 5}, {92.798, 36.094}, {76.45, 86.406}, {23.55, 86.406}, {7.202, 36.094}}},
        // Square (40, 40, 60, 60), centre (70, 70), radius 28.
        PolygonCase{{100, 100}, {0, 40}, 4, 5, {{70, 42}}},
        // Radius -2: the triangle points down.
        PolygonCase{{0, 0}, {6, 6}, 10, 3, {{3, 5}, {1.268, 2}, {4.732, 2}}}));

TEST(NgonShape, VertexListHasOneMoreEntryThanSides)
{
    const std::vector<QPointF> points = NgonShape::polygonPoints(7, {0, 0}, 10, 90);
    // Seven sides give eight points, the last repeating the first.
    ASSERT_EQ(points.size(), 8u);
    expectNear(points.back(), points.front(), 1e-9);
}

TEST(NgonShape, HitsItsSquareWithoutTheStroke)
{
    NgonShape shape(3);
    shape.setB({100, 100});
    // The bounds are the drag's square, without the stroke.
    expectRect(shape.boundingRect(), {0, 0, 100, 100});
    EXPECT_TRUE(shape.hitTest({99, 99}));
    EXPECT_FALSE(shape.hitTest({101, 50}));
    shape.setB({100, 0}); // a drag along one axis: no area, no hit
    EXPECT_FALSE(shape.hitTest({50, 0}));
}

TEST(NgonShape, SidesOutsideTheRangeDrawNothing)
{
    // Covers negative, zero, just-out-of-range and the largest 64-bit counts.
    for (std::int64_t sides : {std::int64_t(-5), std::int64_t(0), std::int64_t(2), std::int64_t(1001),
                               std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_FALSE(NgonShape::isValidSides(sides));
        EXPECT_TRUE(NgonShape::polygonPoints(sides, {0, 0}, 10, 90).empty());
        auto shape = std::make_shared<NgonShape>(sides);
        shape->setB({50, 50});
        Drawing drawing(QSizeF(50, 50));
        drawing.add(shape);
        // An invalid shape is still added and rendered, but it paints no pixel.
        EXPECT_EQ(paintedPixels(renderedAlone(drawing)), 0);
    }
    // 3 and 1000 are accepted, while 2 and 1001 above are rejected.
    EXPECT_TRUE(NgonShape::isValidSides(3));
    EXPECT_TRUE(NgonShape::isValidSides(1000));
}

} // namespace
} // namespace limnery::test
