/*
 * Turns drawing speed into a pen width: faster strokes draw thinner, each call moves the width at
 * most a quarter away from the previous width, and the result stays between a fifth of the base
 * width and the base width.
 */
#include "limnery/LimneryUtilities.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace limnery {

namespace {

constexpr double referenceSpeed = 600.0;

// A non-finite length counts as zero, which penWidth treats as standing still.
double length(QPointF v)
{
    const double l = std::hypot(v.x(), v.y());
    return std::isfinite(l) ? l : 0.0;
}

} // namespace

double LimneryUtilities::penWidth(double baseWidth, QPointF velocity, QPointF previousVelocity, double previousWidth)
{
    if (!(baseWidth > 0) || !std::isfinite(baseWidth))
        return 0.0;
    const double previous = std::isfinite(previousWidth) ? std::max(previousWidth, 0.0) : baseWidth;
    const double speed = 0.6 * length(velocity) / referenceSpeed + 0.4 * length(previousVelocity) / referenceSpeed;
    // Standing still is the slowest possible move: the width grows towards the base.
    const double raw = speed > 0 ? baseWidth / speed : std::numeric_limits<double>::infinity();
    // With base 4, both velocities of length 1200 give speed 2 and raw width 2; a previous width
    // of 4 lifts that to 3, which the clamp to [0.8, 4] keeps.
    const double limited = raw < 0.75 * previous ? 0.75 * previous : std::min(raw, 1.25 * previous);
    return std::clamp(limited, 0.2 * baseWidth, baseWidth);
}

} // namespace limnery
