/*
 * Tests that AngleShape reports the angle at B between legs BA and BC. The angle is the
 * law-of-cosines result truncated to whole degrees, so it is never rounded up. The parameterised
 * cases cover right, narrow and straight angles, zero-length legs, legs pointing the same way, a
 * quotient that rounds just past -1, and squared lengths too large for a double. The plain tests
 * check the arc's start and sweep, the label's origin and text, and the bounding rectangle.
 */
#include "TestSupport.h"

#include <cmath>
#include <numbers>

namespace limnery::test {
namespace {

// B is the vertex. A ends the first leg and C ends the second.
std::shared_ptr<AngleShape> angle(QPointF a, QPointF b, QPointF c)
{
    auto shape = std::make_shared<AngleShape>();
    shape->setA(a);
    shape->setB(b);
    shape->setC(c);
    return shape;
}

struct DegreeCase
{
    QPointF a;
    QPointF b;
    QPointF c;
    int degrees;
};

// Makes gtest name a failing case by its expected degrees instead of dumping its raw bytes.
void PrintTo(const DegreeCase &c, std::ostream *os)
{
    *os << c.degrees << " degrees";
}

class AngleDegrees : public testing::TestWithParam<DegreeCase>
{
};

// Worked case {0,0},{3,4},{3,0}. BA is (-3,-4) and BC is (0,-4), so the dot product is 16 and the
// lengths are 5 and 4. The cosine is 0.8, and acos gives 36.87 degrees, which truncates to 36.
TEST_P(AngleDegrees, TruncatesTheLawOfCosines)
{
    const DegreeCase &c = GetParam();
    EXPECT_EQ(AngleShape::angleInDegrees(c.a, c.b, c.c), c.degrees);
}

INSTANTIATE_TEST_SUITE_P(
    Worked,
    AngleDegrees,
    testing::Values(DegreeCase{{200, 100}, {100, 100}, {100, 0}, 90},
                    DegreeCase{{0, 0}, {3, 4}, {3, 0}, 36},
                    // 60 degrees built from sine and cosine computes as 59.99999999999999.
                    DegreeCase{{1, 0}, {0, 0}, {std::cos(std::numbers::pi / 3), std::sin(std::numbers::pi / 3)}, 59},
                    DegreeCase{{100, 210}, {200, 200}, {100, 190}, 11},
                    DegreeCase{{300, 200}, {200, 200}, {100, 200}, 180},
                    DegreeCase{{5, 5}, {5, 5}, {50, 9}, 0},
                    DegreeCase{{50, 9}, {5, 5}, {5, 5}, 0},
                    DegreeCase{{30, 0}, {0, 0}, {10, 0}, 0},
                    // The quotient rounds to -1.0000000000000002 here, where acos has no value.
                    DegreeCase{{0.3, 0.3}, {1.2, 1.2}, {1.7999999999999998, 1.7999999999999998}, 180},
                    // Squares beyond a double: the label still shows a whole number of degrees.
                    DegreeCase{{1e300, 0}, {0, 0}, {0, 1e300}, 90}));

TEST(AngleShape, RightAngleArcAndLabel)
{
    // The arc starts along +x, toward A, and sweeps a quarter turn in the negative direction to
    // reach C, which lies at smaller y.
    const auto shape = angle({200, 100}, {100, 100}, {100, 0});
    const auto arc = shape->arc();
    ASSERT_TRUE(arc.has_value());
    EXPECT_NEAR(arc->start, 0, 1e-12);
    EXPECT_NEAR(arc->sweep, -std::numbers::pi / 2, 1e-12);
    expectNear(shape->labelOrigin(), {124.113, 61.887});
    EXPECT_EQ(shape->labelText(), QStringLiteral("90") + QChar(0x00B0));
}

TEST(AngleShape, NarrowAngleSweepsAcrossMinusX)
{
    // BA is (-100,10) and BC is (-100,-10). The cosine is 9900/10100, which is about 11.42
    // degrees. Swapping A and C reverses the sweep but leaves the label in the same place.
    const auto shape = angle({100, 210}, {200, 200}, {100, 190});
    EXPECT_NEAR(shape->arc()->sweep * 180 / std::numbers::pi, 11.42, 0.01);
    expectNear(shape->labelOrigin(), {149, 193});
    const auto swapped = angle({100, 190}, {200, 200}, {100, 210});
    EXPECT_NEAR(swapped->arc()->sweep, -shape->arc()->sweep, 1e-12);
    expectNear(swapped->labelOrigin(), {149, 193});
}

TEST(AngleShape, OppositeLegsSweepTheUpperHalfCircle)
{
    const auto shape = angle({300, 200}, {200, 200}, {100, 200});
    EXPECT_DOUBLE_EQ(shape->arc()->sweep, -std::numbers::pi);
    expectNear(shape->labelOrigin(), {193, 149});
}

TEST(AngleShape, NoArcWhileTheFirstLegIsDrawn)
{
    // When C lies on A, as in the first case, there is no arc. A zero-length first leg (A on B)
    // still gets one, and legs pointing the same way give a zero sweep.
    EXPECT_FALSE(angle({10, 10}, {50, 50}, {10, 10})->arc().has_value());
    EXPECT_TRUE(angle({5, 5}, {5, 5}, {50, 9})->arc().has_value());
    const auto sameDirection = angle({30, 0}, {0, 0}, {10, 0});
    EXPECT_EQ(sameDirection->arc()->sweep, 0);
}

TEST(AngleShape, BoundingRectHoldsTheThreePointsOnly)
{
    const auto shape = angle({200, 100}, {100, 100}, {100, 0});
    // The points span x 100 to 200 and y 0 to 100. The rectangle is that span grown by 5 on every
    // side, with no room for the arc or the label.
    expectRect(shape->boundingRect(), {95, -5, 110, 110});
}

} // namespace
} // namespace limnery::test
