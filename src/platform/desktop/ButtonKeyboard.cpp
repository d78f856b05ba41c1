#include "platform/desktop/ButtonKeyboard.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace plumbrook {

namespace {

/** The app's accent (NamedColors.accentColor): the ring stands out beside accent-filled buttons too. */
QColor focusRingColor()
{
    return QColor(0x1F, 0x6F, 0xD1);
}

} // namespace

FocusRing::FocusRing(QQuickItem *button)
    : QQuickPaintedItem(button)
    , m_button(button)
{
    setObjectName(QStringLiteral("focus_ring"));
    setAntialiasing(true);
    // Above the button's own content; it takes no input.
    setZ(1000);
    setAcceptedMouseButtons(Qt::NoButton);
    if (auto *background = button->property("background").value<QQuickItem *>()) {
        connect(background, &QQuickItem::xChanged, this, &FocusRing::follow);
        connect(background, &QQuickItem::yChanged, this, &FocusRing::follow);
        connect(background, &QQuickItem::widthChanged, this, &FocusRing::follow);
        connect(background, &QQuickItem::heightChanged, this, &FocusRing::follow);
    }
    connect(button, &QQuickItem::widthChanged, this, &FocusRing::follow);
    connect(button, &QQuickItem::heightChanged, this, &FocusRing::follow);
    // What cuts the ring moves with every frame that scrolls or slides the button.
    connect(this, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
        if (window)
            connect(window, &QQuickWindow::afterAnimating, this, &FocusRing::follow, Qt::UniqueConnection);
    });
    if (QQuickWindow *shown = window())
        connect(shown, &QQuickWindow::afterAnimating, this, &FocusRing::follow);
    follow();
}

void FocusRing::follow()
{
    if (!m_button)
        return;
    // Around what the button draws: a style's background may be inset from the button's box, and
    // smaller than its label (a tool button's round ripple behind a short word).
    const auto drawn = [this](const char *part) -> QQuickItem * {
        auto *item = m_button->property(part).value<QQuickItem *>();
        return item && item->parentItem() == m_button && item->isVisible() && item->width() > 0 && item->height() > 0
                   ? item
                   : nullptr;
    };
    QRectF box(0, 0, m_button->width(), m_button->height());
    qreal radius = 0;
    if (QQuickItem *background = drawn("background")) {
        box = QRectF(background->x(), background->y(), background->width(), background->height());
        radius = std::max(0.0, background->property("radius").toReal());
        if (QQuickItem *label = drawn("contentItem"))
            box |= QRectF(label->x(), label->y(), label->width(), label->height());
    }
    const qreal outside = gap + lineWidth;
    QRectF ring = box.adjusted(-outside, -outside, outside, outside);
    // Where the window's edge or a clipping box above the button would cut it (a top bar's
    // button, one in a corner of a picture's box), it is drawn just inside that edge instead.
    if (QQuickWindow *shown = m_button->window()) {
        QRectF seen = m_button->mapRectFromScene(QRectF(QPointF(0, 0), QSizeF(shown->size())));
        for (const QQuickItem *above = m_button->parentItem(); above; above = above->parentItem()) {
            if (above->clip())
                seen &= m_button->mapRectFromItem(above, QRectF(0, 0, above->width(), above->height()));
        }
        if (const QRectF kept = ring & seen; !kept.isEmpty())
            ring = kept;
    }
    // Followed at every frame: only a change is drawn.
    if (ring == QRectF(position(), size()) && radius == m_radius)
        return;
    m_radius = radius;
    setPosition(ring.topLeft());
    setSize(ring.size());
    update();
}

void FocusRing::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(focusRingColor(), lineWidth));
    painter->setBrush(Qt::NoBrush);
    const qreal half = lineWidth / 2;
    const qreal radius = m_radius > 0 ? m_radius + gap + half : 0;
    painter->drawRoundedRect(QRectF(half, half, width() - lineWidth, height() - lineWidth), radius, radius);
}

bool ButtonKeyboard::takesKeys(const QQuickItem *item)
{
    return hasKeyboard(item) && !modalPopupOver(item);
}

bool ButtonKeyboard::hasKeyboard(const QQuickItem *item)
{
    if (!item || !item->inherits("QQuickAbstractButton") || item->inherits("QQuickItemDelegate")
        || item->inherits("QQuickMenuItem") || item->property("checkable").toBool())
        return false;
    return item->hasActiveFocus() && item->isEnabled() && item->isVisible() && item->property("visualFocus").toBool();
}

bool ButtonKeyboard::isReturn(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
           && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QObject *ButtonKeyboard::modalPopupOver(const QQuickItem *item)
{
    // Open popups stand in the window's overlay, each in an item of its own, the latest on top.
    QQuickWindow *window = item->window();
    QQuickItem *overlay = nullptr;
    if (window) {
        const auto layers = window->contentItem()->childItems();
        for (QQuickItem *layer : layers) {
            if (layer->inherits("QQuickOverlay"))
                overlay = layer;
        }
    }
    if (!overlay)
        return nullptr;
    QList<QQuickItem *> popups = overlay->childItems();
    std::stable_sort(popups.begin(), popups.end(), [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    qsizetype topModal = -1;
    qsizetype own = -1;
    for (qsizetype i = 0; i < popups.size(); ++i) {
        const QQuickItem *popup = popups.at(i);
        if (!popup->isVisible() || !popup->inherits("QQuickPopupItem"))
            continue;
        // A popup's item belongs to the popup, which says whether it is modal.
        if (popup->parent() && popup->parent()->property("modal").toBool())
            topModal = i;
        if (popup == item || popup->isAncestorOf(item))
            own = i;
    }
    return topModal >= 0 && own < topModal ? popups.at(topModal)->parent() : nullptr;
}

bool ButtonKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Asked of the focused item before any shortcut: the key is the button's, not an alert's Enter.
        auto *item = qobject_cast<QQuickItem *>(watched);
        if (auto *window = qobject_cast<QQuickWindow *>(watched))
            item = window->activeFocusItem();
        if (isReturn(static_cast<QKeyEvent *>(event)) && takesKeys(item)) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *window = qobject_cast<QQuickWindow *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!window || !isReturn(key))
            break;
        const bool press = event->type() == QEvent::KeyPress;
        if (press ? !takesKeys(window->activeFocusItem()) : !m_pressed.contains(window))
            break;
        if (press)
            m_pressed.insert(window);
        else if (!key->isAutoRepeat())
            m_pressed.remove(window);
        // Space, which every button already takes: pressed on the press, clicked on the release.
        QKeyEvent space(event->type(), Qt::Key_Space, key->modifiers() & ~Qt::KeypadModifier, QStringLiteral(" "),
                        key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(window, &space);
        return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        auto *item = qobject_cast<QQuickItem *>(watched);
        if (!item || !item->window())
            break;
        QQuickWindow *window = item->window();
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::MouseFocusReason) {
                // The mouse has the focus now: no button takes its ring back.
                const auto dormant = m_dormantRings.take(window);
                for (FocusRing *ring : dormant) {
                    if (ring)
                        ring->deleteLater();
                }
            } else if ((reason == Qt::OtherFocusReason || reason == Qt::PopupFocusReason
                        || reason == Qt::ActiveWindowFocusReason)
                       && dormantRingOf(item)) {
                // Given back by a dialog, a screen or another window opened from it, as a
                // desktop has it: the button shows again that the keyboard is on it.
                QMetaObject::invokeMethod(
                    this,
                    [item = QPointer<QQuickItem>(item)] {
                        if (item && item->hasActiveFocus())
                            item->setProperty("focusReason", Qt::TabFocusReason);
                    },
                    Qt::QueuedConnection);
            }
        }
        updateRingLater(window);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ButtonKeyboard::updateRingLater(QQuickWindow *window)
{
    // Once the focus events are through: a control sets its visual focus as it takes them.
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QQuickWindow>(window)] {
            if (window)
                updateRing(window);
        },
        Qt::QueuedConnection);
}

void ButtonKeyboard::updateRing(QQuickWindow *window)
{
    QQuickItem *focused = window->activeFocusItem();
    // Its visual focus may change while it keeps the focus (given back after a dialog).
    if (focused && focused->inherits("QQuickAbstractButton"))
        connect(focused, SIGNAL(visualFocusChanged()), this, SLOT(updateRings()), Qt::UniqueConnection);
    const bool reached = hasKeyboard(focused);
    QObject *popup = reached ? modalPopupOver(focused) : nullptr;
    // A popup on its way out still stands over the button: the ring comes once it has gone.
    if (popup)
        connect(popup, SIGNAL(closed()), this, SLOT(updateRings()), Qt::UniqueConnection);
    const bool wanted = reached && !popup;
    if (!m_rings.contains(window)) {
        connect(window, &QObject::destroyed, this, [this, window] {
            m_rings.remove(window);
            m_dormantRings.remove(window);
            m_pressed.remove(window);
        });
    }
    QPointer<FocusRing> &ring = m_rings[window];
    if (ring && wanted && ring->parentItem() == focused)
        return;
    QList<QPointer<FocusRing>> &dormant = m_dormantRings[window];
    if (ring) {
        // Kept, hidden, on the button that had it: the ring comes back if the keyboard is given back.
        ring->setVisible(false);
        dormant.append(ring);
        if (dormant.size() > maxDormantRings)
            if (FocusRing *oldest = dormant.takeFirst())
                oldest->deleteLater();
    }
    ring = nullptr;
    if (!wanted)
        return;
    if (FocusRing *kept = dormantRingOf(focused)) {
        dormant.removeAll(kept);
        kept->setVisible(true);
        ring = kept;
    } else {
        ring = new FocusRing(focused);
    }
}

FocusRing *ButtonKeyboard::dormantRingOf(const QQuickItem *item)
{
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (auto *ring = qobject_cast<FocusRing *>(child); ring && !ring->isVisible())
            return ring;
    }
    return nullptr;
}

void ButtonKeyboard::updateRings()
{
    const auto windows = m_rings.keys();
    for (QQuickWindow *window : windows)
        updateRingLater(window);
}

} // namespace plumbrook
