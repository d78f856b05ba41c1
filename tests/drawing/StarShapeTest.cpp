#include "TestSupport.h"

#include <cmath>
#include <numbers>

namespace limnery::test {
namespace {

std::shared_ptr<StarShape> star(QPointF a, QPointF b, double width)
{
    auto shape = std::make_shared<StarShape>();
    shape->setA(a);
    shape->setB(b);
    shape->setStrokeWidth(width);
    return shape;
}

TEST(StarShape, StandsInItsSquareWithTipsBeyondIt)
{
    const auto shape = star({0, 0}, {100, 60}, 10);
    expectRect(shape->boundingRect(), {0, 0, 60, 60});
    const StarShape::Points p = StarShape::points(shape->squareRect(), 10);
    // r = (60 - 10) / 4 = 12.5; tips at 31.25; the top tip is the first and last entry.
    expectNear(p.tips[0], {30, -1.25});
    expectNear(p.tips[5], {30, -1.25});
    expectNear(p.valleys[0], {30 - 12.5 * std::cos(54 * std::numbers::pi / 180), 30 - 12.5 * std::sin(54 * std::numbers::pi / 180)});
    // The bounding rect is the square, so a touch on the tip does not hit.
    EXPECT_FALSE(shape->hitTest({30, -1}));
    EXPECT_TRUE(shape->hitTest({30, 30}));
}

TEST(StarShape, SquareFollowsTheDragDirection)
{
    expectRect(star({100, 100}, {40, 130}, 10)->boundingRect(), {70, 100, 30, 30});
}

TEST(StarShape, SideAtOrBelowTheStrokeWidthCollapsesOrMirrors)
{
    const StarShape::Points collapsed = StarShape::points({0, 0, 10, 10}, 10);
    for (const QPointF &point : collapsed.tips)
        expectNear(point, {5, 5});
    // Side 6, width 10: r = -1, so the top tip points down.
    const StarShape::Points mirrored = StarShape::points({0, 0, 6, 6}, 10);
    expectNear(mirrored.tips[0], {3, 5.5});
}

TEST(StarShape, PathRunsOutToTheTopTipAndBackFirst)
{
    const QPainterPath path = StarShape::path({0, 0, 60, 60}, 10);
    const StarShape::Points p = StarShape::points({0, 0, 60, 60}, 10);
    ASSERT_GE(path.elementCount(), 3);
    expectNear(path.elementAt(0), p.valleys[0]);
    expectNear(path.elementAt(1), p.tips[0]);
    expectNear(path.elementAt(2), p.valleys[0]);
}

} // namespace
} // namespace limnery::test
