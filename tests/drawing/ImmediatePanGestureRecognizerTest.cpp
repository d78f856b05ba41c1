/*
 * Tests ImmediatePanGestureRecognizer, which begins its gesture at touch-down and reports through
 * one action callback, together with the pen width helper. The fixture's action logs the state,
 * the tap-threshold flag and the location at every call. A test can then check both the order of
 * states and what the recognizer looked like at each one. Touches are given as pairs of id and
 * location, with a timestamp in seconds. Only the first touch down is followed, until the gesture
 * ends or is cancelled.
 */
#include "TestSupport.h"

namespace limnery::test {
namespace {

using State = ImmediatePanGestureRecognizer::State;

/** A recognizer that writes down each state its action saw, with the threshold flag at that moment. */
class RecognizerFixture : public testing::Test
{
protected:
    struct Seen
    {
        State state;
        bool exceeded;
        QPointF location;
    };
    std::vector<Seen> seen;
    // The callback reads the recognizer passed to it, so each Seen is a snapshot taken during that
    // call.
    ImmediatePanGestureRecognizer recognizer{[this](ImmediatePanGestureRecognizer &r) {
        seen.push_back({r.state(), r.hasExceededTapThreshold(), r.location()});
    }};

    std::vector<State> states() const
    {
        std::vector<State> result;
        for (const Seen &s : seen)
            result.push_back(s.state);
        return result;
    }
};

TEST_F(RecognizerFixture, BeginsAtTouchDownAndEndsAsATapWithoutMoving)
{
    recognizer.touchesBegan({{1, {50, 60}}}, 1.0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].state, State::Began);
    EXPECT_EQ(seen[0].location, QPointF(50, 60));
    recognizer.touchesEnded({{1, {52, 61}}}, 1.1);
    EXPECT_EQ(states(), (std::vector<State>{State::Began, State::Ended}));
    EXPECT_FALSE(seen[1].exceeded);
    // Lift-off is not sampled.
    EXPECT_EQ(seen[1].location, QPointF(50, 60));
    // After Ended the recognizer is back in Possible, ready for the next touch.
    EXPECT_EQ(recognizer.state(), State::Possible);
}

TEST_F(RecognizerFixture, TenPointsAwayAtAnyTimeMakesADrag)
{
    struct Case
    {
        QPointF away;
        bool exceeded;
    };
    // The flag is set once the touch is 10 or more from where it started. (9, 0) is 9 away and (7,
    // 7) about 9.9, so no. (6, 8) and (0, 10) are exactly 10, so yes, and the flag stays set after
    // the touch comes back.
    for (const Case &c : {Case{{9, 0}, false}, Case{{6, 8}, true}, Case{{0, 10}, true}, Case{{7, 7}, false}}) {
        seen.clear();
        recognizer.touchesBegan({{1, {100, 100}}}, 0);
        recognizer.touchesMoved({{1, QPointF(100, 100) + c.away}}, 0.05);
        recognizer.touchesMoved({{1, {100, 100}}}, 0.1); // back where it began
        recognizer.touchesEnded({{1, {100, 100}}}, 0.15);
        ASSERT_EQ(seen.back().state, State::Ended);
        EXPECT_EQ(seen.back().exceeded, c.exceeded) << c.away.x() << "," << c.away.y();
    }
}

TEST_F(RecognizerFixture, VelocityComesFromTheLastTwoSamples)
{
    recognizer.touchesBegan({{1, {0, 0}}}, 10.0);
    EXPECT_EQ(recognizer.velocity(), std::nullopt); // the start gives no time to measure over
    recognizer.touchesMoved({{1, {100, 0}}}, 10.5);
    recognizer.touchesMoved({{1, {130, 40}}}, 10.6);
    ASSERT_TRUE(recognizer.velocity());
    // From the last two samples: a move of (30, 40) over 0.1 s gives (300, 400) points per second.
    expectNear(*recognizer.velocity(), {300, 400});

    // A sample at the same time as the one before gives no finite speed: the last one stands.
    recognizer.touchesMoved({{1, {500, 500}}}, 10.6);
    ASSERT_TRUE(recognizer.velocity());
    expectNear(*recognizer.velocity(), {300, 400});
    recognizer.touchesEnded({{1, {500, 500}}}, 10.7);
    // Once the gesture has ended there is no velocity to report.
    EXPECT_EQ(recognizer.velocity(), std::nullopt);
}

TEST_F(RecognizerFixture, FollowsOnlyTheFirstTouch)
{
    recognizer.touchesBegan({{1, {10, 10}}}, 0);
    recognizer.touchesBegan({{2, {80, 80}}}, 0.01);
    recognizer.touchesMoved({{2, {90, 90}}}, 0.02);
    recognizer.touchesEnded({{2, {90, 90}}}, 0.03);
    // Touch 2's begin, move and end are all ignored, so only Began has been seen.
    EXPECT_EQ(states(), (std::vector<State>{State::Began}));
    recognizer.touchesMoved({{1, {30, 10}}, {2, {95, 95}}}, 0.04);
    // When both touches move together, the reported location is touch 1's.
    EXPECT_EQ(seen.back().location, QPointF(30, 10));
    recognizer.touchesEnded({{1, {30, 10}}}, 0.05);
    EXPECT_EQ(states(), (std::vector<State>{State::Began, State::Changed, State::Ended}));

    // After the gesture the next touch-down is tracked again.
    recognizer.touchesBegan({{3, {5, 5}}}, 1);
    EXPECT_EQ(seen.back().state, State::Began);
    EXPECT_EQ(seen.back().location, QPointF(5, 5));
}

TEST_F(RecognizerFixture, CancellationEndsTheGestureWithoutAnEnd)
{
    recognizer.touchesBegan({{1, {10, 10}}}, 0);
    recognizer.touchesMoved({{1, {40, 10}}}, 0.1);
    recognizer.touchesCancelled({{1, {}}});
    EXPECT_EQ(states(), (std::vector<State>{State::Began, State::Changed, State::Cancelled}));
    EXPECT_FALSE(recognizer.isTracking());
    // Touch 1 is no longer tracked, so its later move and end add nothing.
    recognizer.touchesMoved({{1, {60, 10}}}, 0.2);
    recognizer.touchesEnded({{1, {60, 10}}}, 0.3);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(PenWidth, ThinnerWhenFasterWithinBoundsOfThePreviousAndTheBase)
{
    struct Case
    {
        double base;
        QPointF velocity;
        QPointF previousVelocity;
        double previousWidth;
        double expected;
    };
    const double fast = 1e6;
    for (const Case &c : {
             // The rows show the width held to between 0.75 and 1.25 times the previous width,
             // then to between a fifth of the base and the base. Slow: 10 × 1.25 = 12.5. Fast: 2.1
             // × 0.75 = 1.575, raised to 10 / 5 = 2.
             Case{20, {0, 0}, {0, 0}, 10, 12.5},          // very slow: grows by a quarter
             Case{20, {fast, 0}, {fast, 0}, 10, 7.5},     // very fast: shrinks by a quarter
             Case{10, {0, 0}, {0, 0}, 10, 10},            // never above the base
             Case{10, {fast, 0}, {fast, 0}, 2.1, 2},      // never below a fifth of the base
             Case{20, {600, 0}, {600, 0}, 20, 20},        // 600 points per second: raw width 20
             Case{20, {0, 1200}, {0, 1200}, 16, 12},      // raw 10, limited to 0.75 x 16
         }) {
        EXPECT_DOUBLE_EQ(LimneryUtilities::penWidth(c.base, c.velocity, c.previousVelocity, c.previousWidth), c.expected)
            << c.base << " " << c.velocity.x() << " " << c.previousWidth;
    }
}

TEST(PenWidth, StaysFiniteWhatTheInputs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double base : {0.0, -5.0, nan, inf, 10.0}) {
        for (QPointF v : {QPointF(0, 0), QPointF(nan, 1), QPointF(inf, 0)}) {
            for (double previous : {0.0, nan, 10.0}) {
                const double width = LimneryUtilities::penWidth(base, v, v, previous);
                // A NaN or infinite base, speed or previous width must never come out as a
                // non-finite or negative width.
                EXPECT_TRUE(std::isfinite(width) && width >= 0) << base << " " << v.x() << " " << previous;
            }
        }
    }
    // A zero base gives a width of zero, with no minimum above it.
    EXPECT_EQ(LimneryUtilities::penWidth(0, {0, 0}, {0, 0}, 0), 0);
}

} // namespace
} // namespace limnery::test
