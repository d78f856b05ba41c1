/*
 * Follows one touch from its first appearance to its end or cancel, and turns touch events into
 * Began, Changed, Ended and Cancelled states reported through the action given at construction.
 * touchesBegan takes the first touch of a batch, and only while no touch is tracked; later calls
 * match touches to it by id and ignore the rest. The last two samples give the velocity, and the
 * last finite velocity is kept for samples that share a timestamp. A flag records whether the
 * touch ever moved at least the tap threshold from its start. Ended and Cancelled are reported
 * before reset, so the action still sees the final position and the flag.
 */
#include "limnery/ImmediatePanGestureRecognizer.h"

#include <QLineF>

#include <cmath>

namespace limnery {

ImmediatePanGestureRecognizer::ImmediatePanGestureRecognizer(Action action)
    : m_action(std::move(action))
{
}

std::optional<QPointF> ImmediatePanGestureRecognizer::velocity() const
{
    // When no touch is tracked there is no velocity, not even a remembered one.
    if (!m_trackedTouch)
        return std::nullopt;
    const double dt = m_lastTime - m_lastLastTime;
    // Two samples at one time (coalesced or equal timestamps) give no finite speed.
    if (!(dt > 0) || !std::isfinite(dt))
        return m_lastGoodVelocity;
    // After touchesMoved the tracked position equals the last point. Example: a move from (10, 0)
    // at 1.0 s to (30, 0) at 1.5 s gives (40, 0) per second.
    const QPointF v = (m_trackedPosition - m_lastLastPoint) / dt;
    if (!std::isfinite(v.x()) || !std::isfinite(v.y()))
        return m_lastGoodVelocity;
    return v;
}

const ImmediatePanGestureRecognizer::Touch *ImmediatePanGestureRecognizer::tracked(const std::vector<Touch> &touches) const
{
    if (!m_trackedTouch)
        return nullptr;
    for (const Touch &touch : touches) {
        if (touch.id == *m_trackedTouch)
            return &touch;
    }
    return nullptr;
}

void ImmediatePanGestureRecognizer::touchesBegan(const std::vector<Touch> &touches, double time)
{
    // A second finger while one is tracked is ignored, and so is an empty batch.
    if (m_trackedTouch || touches.empty())
        return;
    const Touch &touch = touches.front();
    m_trackedTouch = touch.id;
    m_trackedPosition = touch.position;
    m_startPoint = touch.position;
    m_lastPoint = m_startPoint;
    m_lastTime = time;
    m_lastLastPoint = m_startPoint;
    // Both samples are the start, so dt is 0 and velocity() falls back to m_lastGoodVelocity,
    // which is cleared: there is no velocity until a later move with a new timestamp.
    m_lastLastTime = m_lastTime;
    m_lastGoodVelocity.reset();
    setState(State::Began);
}

void ImmediatePanGestureRecognizer::touchesMoved(const std::vector<Touch> &touches, double time)
{
    // Moves that arrive before Began or after reset are ignored.
    if (m_state != State::Began && m_state != State::Changed)
        return;
    const Touch *touch = tracked(touches);
    if (!touch)
        return;
    // The velocity of the samples before this one stands in when this one shares their time.
    if (const std::optional<QPointF> v = velocity())
        m_lastGoodVelocity = v;
    m_lastLastTime = m_lastTime;
    m_lastLastPoint = m_lastPoint;
    m_lastTime = time;
    m_lastPoint = touch->position;
    m_trackedPosition = touch->position;
    // The distance is measured from the start point, not from the previous sample, so only the net
    // distance counts. Once set, the flag stays set until reset.
    if (QLineF(m_startPoint, m_lastPoint).length() >= m_tapThreshold)
        m_hasExceededTapThreshold = true;
    setState(State::Changed);
}

void ImmediatePanGestureRecognizer::touchesEnded(const std::vector<Touch> &touches, double time)
{
    Q_UNUSED(time);
    if (m_state != State::Began && m_state != State::Changed)
        return;
    const Touch *touch = tracked(touches);
    if (!touch)
        return;
    m_trackedPosition = touch->position;
    setState(State::Ended);
    // reset runs after the action has seen Ended, and returns the recognizer to Possible so that
    // the next touchesBegan is accepted.
    reset();
}

void ImmediatePanGestureRecognizer::touchesCancelled(const std::vector<Touch> &touches)
{
    if (m_state != State::Began && m_state != State::Changed)
        return;
    if (!tracked(touches))
        return;
    setState(State::Cancelled);
    reset();
}

void ImmediatePanGestureRecognizer::cancel()
{
    // Sends a cancel for the tracked touch at its last known position, so the action sees
    // Cancelled exactly as it would for a cancel from the system.
    if (m_trackedTouch)
        touchesCancelled({{*m_trackedTouch, m_trackedPosition}});
}

void ImmediatePanGestureRecognizer::reset()
{
    m_state = State::Possible;
    m_trackedTouch.reset();
    m_hasExceededTapThreshold = false;
}

void ImmediatePanGestureRecognizer::setState(State state)
{
    m_state = state;
    if (m_action)
        m_action(*this);
}

} // namespace limnery
