/*
 * Checks the arrowhead geometry of LineShape, and that its bounds and hit test cover the stroked
 * line but not the head.
 */
#include "TestSupport.h"

#include <cmath>

namespace limnery::test {
namespace {

std::shared_ptr<LineShape> arrow(QPointF a, QPointF b, double width)
{
    auto line = std::make_shared<LineShape>();
    line->setA(a);
    line->setB(b);
    line->setStrokeWidth(width);
    line->setArrowStyle(LineShape::ArrowStyle::Standard);
    return line;
}

TEST(LineShape, ArrowheadOfAHorizontalLine)
{
    // At width 10 the tip lies 20 past b along the line's direction, twice the stroke width.
    const auto head = arrow({0, 0}, {100, 0}, 10)->arrowhead();
    expectNear(head[0], {120, 0});
    expectNear(head[1], {83.045, -15.307});
    expectNear(head[2], {83.045, 15.307});
}

TEST(LineShape, ArrowheadOfADegenerateLinePointsAlongX)
{
    // A zero-length line has no direction, so the head points along +x, with its tip at (7 + 20,
    // 3).
    const auto head = arrow({7, 3}, {7, 3}, 10)->arrowhead();
    expectNear(head[0], {27, 3});
}

TEST(LineShape, ArrowheadScalesWithTheStrokeWidth)
{
    const auto thin = arrow({0, 0}, {0, 100}, 5)->arrowhead();
    const auto thick = arrow({0, 0}, {0, 100}, 10)->arrowhead();
    // Doubling the width doubles both the tip's reach past b and the length of the head's side.
    EXPECT_NEAR(thick[0].y() - 100, 2 * (thin[0].y() - 100), 1e-9);
    EXPECT_NEAR(QLineF(thick[0], thick[1]).length(), 2 * QLineF(thin[0], thin[1]).length(), 1e-9);
}

TEST(LineShape, BoundingRectLeavesTheArrowheadOut)
{
    const auto line = arrow({0, 0}, {100, 0}, 10);
    // Width 10 pads the line by 5 on every side: x runs from -5 to 105 and y from -5 to 5.
    expectRect(line->boundingRect(), {-5, -5, 110, 10});
    // (115, 0) lies inside the arrowhead but outside the padded line, so it does not hit.
    EXPECT_FALSE(line->hitTest({115, 0}));
    EXPECT_TRUE(line->hitTest({50, 4}));
}

} // namespace
} // namespace limnery::test
