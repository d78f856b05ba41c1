#pragma once

#include <QPointF>

namespace limnery {

/** Small numeric helpers of the engine. */
struct LimneryUtilities
{
    /**
     * The width of the next pen segment for a finger moving at `velocity`
     * (points per second) after `previousVelocity` drew a segment of
     * `previousWidth`: thinner when faster, changing by at most 25 % per
     * segment and kept within 20 % to 100 % of `baseWidth`. Always finite and
     * never negative, whatever the inputs.
     */
    static double penWidth(double baseWidth, QPointF velocity, QPointF previousVelocity, double previousWidth);
};

} // namespace limnery
