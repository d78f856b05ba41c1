#pragma once

#include <QEasingCurve>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QtQmlIntegration>

namespace plumbrook {

/** Told of each value a pinch reports, as it reports it. */
class PinchZoomViewDelgate
{
public:
    virtual ~PinchZoomViewDelgate() = default;
    virtual void pinchingChanged(bool isPinching) = 0;
    virtual void scaleChanged(qreal scale) = 0;
    virtual void anchorChanged(QPointF anchor) = 0;
    virtual void offsetChanged(QPointF offset) = 0;
};

/**
 * The pinch of the zoomable viewer, fed with the centre and the number of the touches as a
 * pinch begins, changes and ends. It reports the scale, about a unit anchor where the pinch
 * began, and the offset by which the touches' centre moved since. The centre jumps when a
 * finger is added or lifted; the start moves by the same jump, so the picture does not.
 * Locations are in the view's own coordinates.
 */
class PinchZoomView
{
public:
    explicit PinchZoomView(PinchZoomViewDelgate *delegate = nullptr)
        : m_delegate(delegate)
    {
    }

    void began(QPointF location, int touches, QSizeF viewSize);
    /** `scale` is relative to the pinch's beginning: 1 is unchanged. */
    void changed(QPointF location, int touches, qreal scale);
    /** Ended, cancelled or failed: not pinching, scale 1, anchor the centre, offset zero. */
    void ended();

    qreal scale() const { return m_scale; }
    QPointF anchor() const { return m_anchor; }
    QPointF offset() const { return m_offset; }
    bool isPinching() const { return m_isPinching; }
    QPointF startLocation() const { return m_startLocation; }
    QPointF location() const { return m_location; }
    int numberOfTouches() const { return m_numberOfTouches; }

private:
    void report(bool isPinching);
    void report(qreal scale);
    void reportAnchor(QPointF anchor);
    void reportOffset(QPointF offset);

    PinchZoomViewDelgate *m_delegate;
    qreal m_scale = 1;
    QPointF m_anchor{0.5, 0.5};
    QPointF m_offset;
    bool m_isPinching = false;
    QPointF m_startLocation;
    QPointF m_location;
    int m_numberOfTouches = 0;
};

/**
 * The zoomable viewer's pinch for QML: reads the touches over `target` from its window without
 * taking them, so that the one-finger drag of the picture keeps working beside it, and a
 * touchpad's pinch gesture too. The view follows its values while `isPinching`; `ended()` says
 * they went back to rest, for the view to spring back.
 */
class PinchZoom : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(qreal scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(QPointF anchor READ anchor NOTIFY anchorChanged)
    Q_PROPERTY(QPointF offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(bool isPinching READ isPinching NOTIFY isPinchingChanged)

public:
    explicit PinchZoom(QObject *parent = nullptr);
    ~PinchZoom() override;

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);

    qreal scale() const { return m_scale; }
    QPointF anchor() const { return m_anchor; }
    QPointF offset() const { return m_offset; }
    bool isPinching() const { return m_isPinching; }

Q_SIGNALS:
    void targetChanged();
    void scaleChanged();
    void anchorChanged();
    void offsetChanged();
    void isPinchingChanged();
    void ended();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /** Writes what the pinch reports into this object's properties. */
    class Coordinator : public PinchZoomViewDelgate
    {
    public:
        explicit Coordinator(PinchZoom &pinchZoom)
            : m_pinchZoom(pinchZoom)
        {
        }
        void pinchingChanged(bool isPinching) override;
        void scaleChanged(qreal scale) override;
        void anchorChanged(QPointF anchor) override;
        void offsetChanged(QPointF offset) override;

    private:
        PinchZoom &m_pinchZoom;
    };

    void watchWindow(QQuickWindow *window);
    bool accepts(QPointF scenePosition) const;
    void touchesMoved();
    void nativeGesture(const class QNativeGestureEvent &gesture);
    void end();

    QPointer<QQuickItem> m_target;
    QPointer<QQuickWindow> m_window;
    Coordinator m_coordinator{*this};
    PinchZoomView m_view{&m_coordinator};
    qreal m_scale = 1;
    QPointF m_anchor{0.5, 0.5};
    QPointF m_offset;
    bool m_isPinching = false;
    // The touches that began over the target, by id, at their scene positions.
    QHash<int, QPointF> m_touches;
    // The spread of the touches, and the scale, when the count last changed: the scale goes on
    // from there rather than jump with the spread.
    qreal m_baseSpread = 0;
    qreal m_baseScale = 1;
    // A touchpad's pinch: its scale so far.
    qreal m_gestureScale = 1;
};

/**
 * The viewer's two springs, both with a response of one second, as easing curves of a move from
 * rest to rest: `flingBack` with a damping fraction of 1 (no overshoot), `springBack` with 0.85
 * (a little). Blending, which eases a change of response when one spring interrupts another,
 * changes nothing between springs of one response, so the curves need none.
 */
class ViewerSprings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QEasingCurve flingBack READ flingBack CONSTANT)
    Q_PROPERTY(QEasingCurve springBack READ springBack CONSTANT)
    Q_PROPERTY(int duration READ duration CONSTANT)

public:
    using QObject::QObject;

    static constexpr double response = 1.0;
    static constexpr double flingDamping = 1.0;
    static constexpr double releaseDamping = 0.85;
    /** Long enough for both springs to come within a thousandth of rest, in milliseconds. */
    static constexpr int durationMs = 1500;

    /**
     * The fraction of the way a spring still has to go `seconds` after it was let go from rest
     * (1 at the start, 0 at rest; below 0 while it overshoots).
     */
    static double remaining(double seconds, double responseSeconds, double dampingFraction);

    static QEasingCurve flingBack();
    static QEasingCurve springBack();
    static int duration() { return durationMs; }
};

} // namespace plumbrook
