#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>

class QKeyEvent;
class QQuickItem;
class QQuickWindow;

namespace plumbrook {

/**
 * The ring drawn around the button that has the keyboard's focus, just outside its background;
 * just inside the window's edge or a clipping item's where those would cut it.
 */
class FocusRing : public QQuickPaintedItem
{
    Q_OBJECT

public:
    /** Made as a child of `button`, drawn above it; it follows the button's background. */
    explicit FocusRing(QQuickItem *button);

    void paint(QPainter *painter) override;

    /** The gap between the background and the ring, and the ring's width. */
    static constexpr qreal gap = 2;
    static constexpr qreal lineWidth = 2;

private:
    void follow();

    QPointer<QQuickItem> m_button;
    qreal m_radius = 0;
};

/**
 * Buttons as on a desktop, in every Qt Quick window of the process: the button that the keyboard
 * reached (Tab, Shift+Tab: its visual focus) carries a focus ring, and Return or Enter presses
 * it as Space does. When a dialog or another window that it opened gives the keyboard back, the
 * button shows it again. A button under a modal popup that it is not part of is left alone, so
 * the popup keeps its own keys (an alert's Enter). Check boxes, switches, menu items and list
 * rows keep their own keys and marks. An event filter on the application (applyAppStyle()).
 */
class ButtonKeyboard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /** A push button that has the keyboard's focus and takes keys: the one Return presses. */
    static bool takesKeys(const QQuickItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    /** Puts each window's ring where it belongs again (a popup that stood over a button closed). */
    void updateRings();

private:
    static bool isReturn(const QKeyEvent *event);
    /** A push button that the keyboard reached, popups aside. */
    static bool hasKeyboard(const QQuickItem *item);
    /** The open modal popup that keeps `item` from the keys (one it is not part of), or null. */
    static QObject *modalPopupOver(const QQuickItem *item);
    /** Puts the ring on the window's focused button, or takes it away, once focus has settled. */
    void updateRingLater(QQuickWindow *window);
    void updateRing(QQuickWindow *window);
    /** The hidden ring that `item` kept from when the keyboard left it, if any. */
    static FocusRing *dormantRingOf(const QQuickItem *item);

    QHash<QQuickWindow *, QPointer<FocusRing>> m_rings;
    /** Rings hidden on the buttons that lost the keyboard while they showed them, latest last. */
    QHash<QQuickWindow *, QList<QPointer<FocusRing>>> m_dormantRings;
    static constexpr qsizetype maxDormantRings = 8;
    /** The windows where Return was turned into Space, so that its release is too. */
    QSet<QQuickWindow *> m_pressed;
};

} // namespace plumbrook
