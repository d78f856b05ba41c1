/*
 * Turns touches and touchpad pinch gestures over a QML item into a scale, an anchor and an offset,
 * and supplies the spring curves the view uses to return to rest. PinchZoom filters the target's
 * window without consuming events and tracks the fingers that went down over the target. It feeds
 * their centre and mean spread, or a touchpad's running scale, to PinchZoomView. The view reports
 * each value through Coordinator into PinchZoom's properties, and each signal fires only on a real
 * change. ViewerSprings evaluates a damped spring and builds the easing curves from it.
 */
#include "photos/ZoomGestures.h"

#include <QLineF>
#include <QNativeGestureEvent>
#include <QQuickWindow>
#include <QTouchEvent>

#include <cmath>
#include <numbers>

namespace plumbrook {

void PinchZoomView::began(QPointF location, int touches, QSizeF viewSize)
{
    report(true);
    m_startLocation = location;
    // A size of zero or less is taken as 1 so the division cannot fail. For example, a touch at
    // (150,100) in a 300×200 view gives the anchor (0.5,0.5).
    const qreal width = viewSize.width() > 0 ? viewSize.width() : 1;
    const qreal height = viewSize.height() > 0 ? viewSize.height() : 1;
    reportAnchor(QPointF(location.x() / width, location.y() / height));
    m_location = location;
    m_numberOfTouches = touches;
}

void PinchZoomView::changed(QPointF location, int touches, qreal scale)
{
    if (touches != m_numberOfTouches) {
        // For example, if the centre was (100,100) and a third finger moves it to (120,100), the
        // start also moves by (20,0). The offset, location minus start, is then unchanged by the
        // added finger.
        m_startLocation += location - m_location;
        m_numberOfTouches = touches;
    }
    report(scale);
    m_location = location;
    reportOffset(m_location - m_startLocation);
}

void PinchZoomView::ended()
{
    // Not pinching is reported first, then each value is reset to rest.
    report(false);
    report(qreal(1));
    reportAnchor(QPointF(0.5, 0.5));
    reportOffset(QPointF());
}

void PinchZoomView::report(bool isPinching)
{
    // The value is stored even without a delegate, so the getters stay correct.
    m_isPinching = isPinching;
    if (m_delegate)
        m_delegate->pinchingChanged(isPinching);
}

void PinchZoomView::report(qreal scale)
{
    m_scale = scale;
    if (m_delegate)
        m_delegate->scaleChanged(scale);
}

void PinchZoomView::reportAnchor(QPointF anchor)
{
    m_anchor = anchor;
    if (m_delegate)
        m_delegate->anchorChanged(anchor);
}

void PinchZoomView::reportOffset(QPointF offset)
{
    m_offset = offset;
    if (m_delegate)
        m_delegate->offsetChanged(offset);
}

PinchZoom::PinchZoom(QObject *parent)
    : QObject(parent)
{
}

PinchZoom::~PinchZoom()
{
    // m_window is a QPointer, so it is null once the window is gone.
    if (m_window)
        m_window->removeEventFilter(this);
}

void PinchZoom::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    // This drops every connection from the old target to this object, including windowChanged.
    if (m_target)
        disconnect(m_target, nullptr, this, nullptr);
    m_target = target;
    watchWindow(target ? target->window() : nullptr);
    if (target)
        connect(target, &QQuickItem::windowChanged, this, &PinchZoom::watchWindow);
    Q_EMIT targetChanged();
}

void PinchZoom::watchWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // Touch ids from the old window mean nothing in the new one. A pinch that was running ends, so
    // the view springs back.
    m_touches.clear();
    if (m_view.isPinching())
        end();
    if (m_window)
        m_window->installEventFilter(this);
}

bool PinchZoom::accepts(QPointF scenePosition) const
{
    // A hidden or disabled target takes no new touches.
    if (!m_target || !m_target->isVisible() || !m_target->isEnabled())
        return false;
    return m_target->contains(m_target->mapFromScene(scenePosition));
}

bool PinchZoom::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        // Not yet delivered to an item: a point's position is in the window's coordinates,
        // which are the scene's.
        const auto *touch = static_cast<QTouchEvent *>(event);
        for (const QEventPoint &point : touch->points()) {
            switch (point.state()) {
            case QEventPoint::Pressed:
                // Only a finger pressed over the target is tracked. Because the default branch
                // updates only tracked ids, a finger pressed elsewhere is ignored for as long as
                // it stays down.
                if (accepts(point.position()))
                    m_touches.insert(point.id(), point.position());
                break;
            case QEventPoint::Released:
                m_touches.remove(point.id());
                break;
            default:
                if (m_touches.contains(point.id()))
                    m_touches.insert(point.id(), point.position());
                break;
            }
        }
        // This runs once per touch event, after every point in the event has been applied.
        touchesMoved();
        break;
    }
    case QEvent::TouchCancel:
        m_touches.clear();
        if (m_view.isPinching())
            end();
        break;
    case QEvent::NativeGesture:
        nativeGesture(*static_cast<QNativeGestureEvent *>(event));
        break;
    default:
        break;
    }
    // The touches go on to whoever else wants them.
    return false;
}

void PinchZoom::touchesMoved()
{
    if (!m_target)
        return;
    const int touches = int(m_touches.size());
    if (touches == 0) {
        if (m_view.isPinching())
            end();
        return;
    }
    QPointF centre;
    for (const QPointF &p : std::as_const(m_touches))
        centre += p;
    centre /= touches;
    qreal spread = 0;
    for (const QPointF &p : std::as_const(m_touches))
        spread += QLineF(p, centre).length();
    spread /= touches;
    const QPointF location = m_target->mapFromScene(centre);

    if (!m_view.isPinching()) {
        // One finger never starts a pinch, which leaves the one-finger drag to the picture.
        if (touches < 2)
            return;
        m_baseSpread = spread;
        m_baseScale = 1;
        // This returns without calling changed(), so the first reported scale is 1.
        m_view.began(location, touches, m_target->size());
        return;
    }
    // A finger added or lifted: the scale goes on from where it was.
    if (touches != m_view.numberOfTouches()) {
        m_baseSpread = spread;
        m_baseScale = m_view.scale();
    }
    // For example, a spread growing from 50 to 100 with a base scale of 1 gives a scale of 2. With
    // one finger left, the scale holds while the offset follows that finger. A base spread of 0
    // (two fingers on one spot) also holds the scale.
    const qreal scale = touches >= 2 && m_baseSpread > 0 ? m_baseScale * spread / m_baseSpread : m_view.scale();
    m_view.changed(location, touches, scale);
}

void PinchZoom::nativeGesture(const QNativeGestureEvent &gesture)
{
    if (!m_target)
        return;
    const QPointF location = m_target->mapFromScene(gesture.position());
    // The gesture is reported with at least two fingers, the fewest a pinch has.
    const int fingers = std::max(2, gesture.fingerCount());
    switch (gesture.gestureType()) {
    case Qt::BeginNativeGesture:
        // A touchpad pinch is ignored while a touch pinch runs or when it starts outside the
        // target.
        if (!m_view.isPinching() && accepts(gesture.position())) {
            m_gestureScale = 1;
            m_view.began(location, fingers, m_target->size());
        }
        break;
    case Qt::ZoomNativeGesture:
        if (m_view.isPinching() && m_touches.isEmpty()) {
            // The gesture's value is an increment, so 0.1 twice gives a scale of 1.21. Requiring
            // no tracked touches keeps a touchscreen and a touchpad from driving the same pinch.
            m_gestureScale *= 1 + gesture.value();
            m_view.changed(location, m_view.numberOfTouches(), m_gestureScale);
        }
        break;
    case Qt::EndNativeGesture:
        if (m_view.isPinching() && m_touches.isEmpty())
            end();
        break;
    default:
        break;
    }
}

void PinchZoom::end()
{
    // The view resets first, so the properties are already at rest when ended is emitted.
    m_view.ended();
    Q_EMIT ended();
}

void PinchZoom::Coordinator::pinchingChanged(bool isPinching)
{
    // Each setter emits only on a real change. When ended() re-reports values that are already at
    // rest, nothing fires.
    if (m_pinchZoom.m_isPinching == isPinching)
        return;
    m_pinchZoom.m_isPinching = isPinching;
    Q_EMIT m_pinchZoom.isPinchingChanged();
}

void PinchZoom::Coordinator::scaleChanged(qreal scale)
{
    if (m_pinchZoom.m_scale == scale)
        return;
    m_pinchZoom.m_scale = scale;
    Q_EMIT m_pinchZoom.scaleChanged();
}

void PinchZoom::Coordinator::anchorChanged(QPointF anchor)
{
    if (m_pinchZoom.m_anchor == anchor)
        return;
    m_pinchZoom.m_anchor = anchor;
    Q_EMIT m_pinchZoom.anchorChanged();
}

void PinchZoom::Coordinator::offsetChanged(QPointF offset)
{
    if (m_pinchZoom.m_offset == offset)
        return;
    m_pinchZoom.m_offset = offset;
    Q_EMIT m_pinchZoom.offsetChanged();
}

namespace {

qreal easeFling(qreal progress)
{
    // Progress 1 returns exactly 1, so the animation lands on its target even though the spring is
    // not quite at rest at 1.5 s.
    if (progress >= 1)
        return 1;
    // Progress from 0 to 1 maps to 0 to 1.5 s, and 1 minus what remains is the share of the way
    // already covered.
    return 1 - ViewerSprings::remaining(progress * ViewerSprings::durationMs / 1000.0, ViewerSprings::response,
                                        ViewerSprings::flingDamping);
}

qreal easeRelease(qreal progress)
{
    if (progress >= 1)
        return 1;
    return 1 - ViewerSprings::remaining(progress * ViewerSprings::durationMs / 1000.0, ViewerSprings::response,
                                        ViewerSprings::releaseDamping);
}

} // namespace

double ViewerSprings::remaining(double seconds, double responseSeconds, double dampingFraction)
{
    if (seconds <= 0)
        return 1;
    // A unit mass on a spring whose undamped period is the response, let go at 1 with no speed.
    const double omega = 2 * std::numbers::pi / responseSeconds;
    // With a response of 1 s, omega is about 6.283 rad/s.
    const double zeta = dampingFraction;
    if (zeta < 1) {
        // For a damping of 0.85 the damped frequency is about 3.31 rad/s. The curve starts at 1
        // with zero slope and decays while oscillating, dipping below 0 as it overshoots.
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        return std::exp(-zeta * omega * seconds)
            * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
    }
    // This is an exact comparison; flingDamping, which is exactly 1.0, takes this branch.
    if (zeta == 1)
        return (1 + omega * seconds) * std::exp(-omega * seconds);
    // Above critical damping there are two negative real roots. Their combination equals 1 at time
    // 0 with zero speed, then decays without crossing 0.
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root;
    const double r2 = -zeta * omega - root;
    return (r2 * std::exp(r1 * seconds) - r1 * std::exp(r2 * seconds)) / (r2 - r1);
}

QEasingCurve ViewerSprings::flingBack()
{
    QEasingCurve curve;
    // setCustomType() takes a plain function of progress, so each damping value is bound in its
    // own free function.
    curve.setCustomType(easeFling);
    return curve;
}

QEasingCurve ViewerSprings::springBack()
{
    QEasingCurve curve;
    curve.setCustomType(easeRelease);
    return curve;
}

} // namespace plumbrook
