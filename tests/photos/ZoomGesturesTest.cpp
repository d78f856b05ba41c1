/*
 * Tests for PinchZoomView and ViewerSprings. began takes the pinch centre, the touch count and the
 * view size, and sets the anchor as a fraction of the size. changed takes a centre, a touch count
 * and a scale, and sets the offset to the distance between the centre and the start location; a
 * change in touch count moves the start instead. ended resets scale, anchor and offset, while the
 * start, the location and the touch count are kept. A delegate hears each change in order. The
 * spring tests sample remaining() and the easing curves made from it.
 */
#include "photos/ZoomGestures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace plumbrook {
namespace {

/** Every report of the pinch, in order. */
class Reports : public PinchZoomViewDelgate
{
public:
    // Each delegate call becomes one string; std::to_string prints six decimals, hence forms like
    // "0.250000".
    void pinchingChanged(bool isPinching) override { log.push_back(isPinching ? "pinching" : "not pinching"); }
    void scaleChanged(qreal scale) override { log.push_back("scale " + std::to_string(scale)); }
    void anchorChanged(QPointF anchor) override
    {
        log.push_back("anchor " + std::to_string(anchor.x()) + "," + std::to_string(anchor.y()));
    }
    void offsetChanged(QPointF offset) override
    {
        log.push_back("offset " + std::to_string(offset.x()) + "," + std::to_string(offset.y()));
    }

    std::vector<std::string> log;
};

TEST(PinchZoomView, ScalesAboutWhereThePinchBeganAndMovesWithIt)
{
    Reports reports;
    PinchZoomView view(&reports);
    // The anchor is the centre over the size: 50/200 and 100/400 give (0.25, 0.25).
    view.began({50, 100}, 2, {200, 400});
    EXPECT_TRUE(view.isPinching());
    EXPECT_EQ(view.anchor(), QPointF(0.25, 0.25));
    // The offset is the centre minus the start: (70 - 50, 130 - 100) = (20, 30).
    view.changed({70, 130}, 2, 1.5);
    EXPECT_EQ(view.scale(), 1.5);
    EXPECT_EQ(view.offset(), QPointF(20, 30));
    // began reports pinching and the anchor, and changed reports the scale and the offset.
    EXPECT_EQ(reports.log, (std::vector<std::string>{"pinching", "anchor 0.250000,0.250000", "scale 1.500000",
                                                     "offset 20.000000,30.000000"}));
}

TEST(PinchZoomView, AChangeOfFingersMovesTheStartNotThePicture)
{
    PinchZoomView view;
    view.began({100, 100}, 2, {400, 400});
    view.changed({110, 100}, 2, 1.2);
    ASSERT_EQ(view.offset(), QPointF(10, 0));
    // A third finger: the centre jumps by (0, 40) between two changes.
    view.changed({110, 140}, 3, 1.2);
    // The offset stays at (10, 0), and the start moves by the same (0, 40) as the centre.
    EXPECT_EQ(view.offset(), QPointF(10, 0));
    EXPECT_EQ(view.startLocation(), QPointF(100, 140));
    view.changed({115, 150}, 3, 1.3);
    // Measured from the moved start: (115 - 100, 150 - 140) = (15, 10).
    EXPECT_EQ(view.offset(), QPointF(15, 10));

    // A first change whose count already differs from the beginning's: the jump since the
    // beginning moves the start.
    PinchZoomView second;
    second.began({100, 100}, 2, {400, 400});
    // The count goes from 2 to 1 on the first change, so the start moves to (130, 80) and the
    // offset stays zero.
    second.changed({130, 80}, 1, 1);
    EXPECT_EQ(second.offset(), QPointF(0, 0));
    EXPECT_EQ(second.numberOfTouches(), 1);
}

TEST(PinchZoomView, EndingReportsRestInOrderAndKeepsWhereTheFingersWere)
{
    Reports reports;
    PinchZoomView view(&reports);
    view.began({50, 100}, 2, {200, 400});
    view.changed({60, 90}, 2, 3);
    reports.log.clear();
    // Ending resets scale to 1, anchor to the middle and offset to zero, and reports them in that
    // order after "not pinching".
    view.ended();
    EXPECT_EQ(reports.log, (std::vector<std::string>{"not pinching", "scale 1.000000", "anchor 0.500000,0.500000",
                                                     "offset 0.000000,0.000000"}));
    EXPECT_FALSE(view.isPinching());
    EXPECT_EQ(view.startLocation(), QPointF(50, 100));
    EXPECT_EQ(view.location(), QPointF(60, 90));
    EXPECT_EQ(view.numberOfTouches(), 2);
}

TEST(ViewerSprings, BothComeToRestWithinTheirDurationAndOnlyTheReleaseOvershoots)
{
    const double critical = ViewerSprings::flingDamping;
    const double release = ViewerSprings::releaseDamping;
    // Worked: critically damped, half a period in: (1 + pi) e^-pi.
    EXPECT_NEAR(ViewerSprings::remaining(0.5, 1.0, critical), (1 + std::numbers::pi) * std::exp(-std::numbers::pi), 1e-12);
    // At time zero the whole displacement remains, whatever the damping.
    EXPECT_EQ(ViewerSprings::remaining(0, 1.0, release), 1);

    double lowestCritical = 1;
    double lowestRelease = 1;
    // Samples every 5 ms up to durationMs, keeping the lowest remaining value of each spring.
    for (int ms = 0; ms <= ViewerSprings::durationMs; ms += 5) {
        lowestCritical = std::min(lowestCritical, ViewerSprings::remaining(ms / 1000.0, 1.0, critical));
        lowestRelease = std::min(lowestRelease, ViewerSprings::remaining(ms / 1000.0, 1.0, release));
    }
    EXPECT_GE(lowestCritical, 0) << "no overshoot";
    EXPECT_LT(lowestRelease, -0.001) << "a little overshoot";
    // Both springs must be within 0.001 of rest by the end of their duration.
    const double end = ViewerSprings::durationMs / 1000.0;
    EXPECT_LT(std::abs(ViewerSprings::remaining(end, 1.0, critical)), 0.001);
    EXPECT_LT(std::abs(ViewerSprings::remaining(end, 1.0, release)), 0.001);

    // As easing curves they end exactly at rest.
    for (const QEasingCurve &curve : {ViewerSprings::flingBack(), ViewerSprings::springBack()}) {
        // The curves must hit 0 and 1 exactly at the ends, not just nearly.
        EXPECT_EQ(curve.valueForProgress(0), 0);
        EXPECT_EQ(curve.valueForProgress(1), 1);
    }
    // One second in, the release has gone a little past rest; the fling has not reached it.
    EXPECT_GT(ViewerSprings::springBack().valueForProgress(1000.0 / ViewerSprings::durationMs), 1);
    // The fling is critically damped, so at one second it is still short of rest.
    EXPECT_LT(ViewerSprings::flingBack().valueForProgress(1000.0 / ViewerSprings::durationMs), 1);
}

} // namespace
} // namespace plumbrook
