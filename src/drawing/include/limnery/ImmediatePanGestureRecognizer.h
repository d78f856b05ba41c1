#pragma once

#include <QPointF>

#include <functional>
#include <optional>
#include <vector>

namespace limnery {

/**
 * Follows one touch from the moment it goes down (unlike a platform pan,
 * which waits for movement), so that a tool sees a stroke's very first point;
 * tells a tap from a drag by whether the touch ever got tapThreshold points
 * from where it began; and offers a velocity from its last two samples.
 *
 * Fed with touch events in its view's coordinates and times in seconds; every
 * change of state runs the action at once. GUI thread only.
 */
class ImmediatePanGestureRecognizer
{
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled };

    /** One touch of an event: an identifier that stays the same while the touch lasts, and its position. */
    struct Touch
    {
        int id = 0;
        QPointF position;
    };

    using Action = std::function<void(ImmediatePanGestureRecognizer &)>;

    static constexpr double defaultTapThreshold = 10.0;

    explicit ImmediatePanGestureRecognizer(Action action);
    ImmediatePanGestureRecognizer(const ImmediatePanGestureRecognizer &) = delete;
    ImmediatePanGestureRecognizer &operator=(const ImmediatePanGestureRecognizer &) = delete;

    State state() const { return m_state; }
    double tapThreshold() const { return m_tapThreshold; }
    void setTapThreshold(double threshold) { m_tapThreshold = threshold; }
    /** True once the tracked touch has been tapThreshold or more from its start; false again after reset. */
    bool hasExceededTapThreshold() const { return m_hasExceededTapThreshold; }
    QPointF startPoint() const { return m_startPoint; }
    /** The last sampled position: the touch-down point, then the latest move (also at the end: lift-off is not sampled). */
    QPointF location() const { return m_lastPoint; }
    bool isTracking() const { return m_trackedTouch.has_value(); }
    /**
     * Points per second from the sample before the last to the tracked touch's
     * current position, over the time between the last two samples; none
     * without a tracked touch. When those two samples share a time, the last
     * velocity that could be computed stands (none before the first).
     */
    std::optional<QPointF> velocity() const;

    void touchesBegan(const std::vector<Touch> &touches, double time);
    void touchesMoved(const std::vector<Touch> &touches, double time);
    void touchesEnded(const std::vector<Touch> &touches, double time);
    void touchesCancelled(const std::vector<Touch> &touches);
    /** Cancels the gesture under way, whatever touch it follows (nothing without one). */
    void cancel();

    /** Back to Possible: forgets the tracked touch and the threshold; the samples stay until the next touch-down. */
    void reset();

private:
    const Touch *tracked(const std::vector<Touch> &touches) const;
    void setState(State state);

    Action m_action;
    State m_state = State::Possible;
    double m_tapThreshold = defaultTapThreshold;
    bool m_hasExceededTapThreshold = false;
    QPointF m_startPoint;
    QPointF m_lastLastPoint;
    double m_lastLastTime = 0.0;
    QPointF m_lastPoint;
    double m_lastTime = 0.0;
    std::optional<int> m_trackedTouch;
    QPointF m_trackedPosition;
    std::optional<QPointF> m_lastGoodVelocity;
};

} // namespace limnery
