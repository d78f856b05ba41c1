#pragma once

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>

#include <algorithm>
#include <chrono>

/**
 * Waiting for a popup (a Popup, Menu or Dialog) before clicking inside it. A popup is visible
 * before it is ready: while its opening transition runs it grows into place, and until the window
 * has laid it out its rows or swatches may still stand where they were made, one over the other.
 * A click then lands on whatever lies on top there.
 */
namespace plumbrook::test {

/** The item of the popup named `name` (the Popup's objectName) while it is visible in `window`; null otherwise. */
inline QQuickItem *popupItem(QQuickWindow *window, const QString &name)
{
    const auto items = itemsUnder(window->contentItem());
    for (QQuickItem *item : items) {
        if (item->inherits("QQuickPopupItem") && item->parent() && item->parent()->objectName() == name && item->isVisible())
            return item;
    }
    return nullptr;
}

namespace detail {

/** Where the popup's item and everything in it stand in the window, in tree order. */
inline QList<QRectF> popupLayout(const QObject *popup)
{
    QList<QRectF> layout;
    for (QObject *child : popup->children()) {
        auto *item = qobject_cast<QQuickItem *>(child);
        if (!item || !child->inherits("QQuickPopupItem"))
            continue;
        layout.append(item->mapRectToScene(item->boundingRect()));
        for (const QQuickItem *inside : itemsUnder(item))
            layout.append(inside->mapRectToScene(inside->boundingRect()));
    }
    return layout;
}

inline std::chrono::milliseconds remaining(const QDeadlineTimer &deadline)
{
    return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1));
}

} // namespace detail

/**
 * Waits until `popup` (a Popup, Menu or Dialog, or a ComboBox's popup) is open and laid out: its
 * opening transition is over and two frames that `window` drew one after the other show everything
 * in it in the same place. False on timeout.
 */
inline bool waitUntilOpen(QObject *popup, QQuickWindow *window, std::chrono::milliseconds timeout = 10s)
{
    const QDeadlineTimer deadline(timeout);
    if (!popup || !waitUntil([popup] { return popup->property("opened").toBool(); }, timeout))
        return false;
    QList<QRectF> last = detail::popupLayout(popup);
    while (!deadline.hasExpired()) {
        if (!settle(window, detail::remaining(deadline)))
            return false;
        const QList<QRectF> now = detail::popupLayout(popup);
        if (now == last && popup->property("opened").toBool())
            return true;
        last = now;
    }
    return false;
}

/** waitUntilOpen() for the popup named `name` in `window`: its item, or null on timeout. */
inline QQuickItem *waitForOpenPopup(QQuickWindow *window, const QString &name, std::chrono::milliseconds timeout = 10s)
{
    const QDeadlineTimer deadline(timeout);
    QQuickItem *item = nullptr;
    if (!waitUntil([&] { return (item = popupItem(window, name)) != nullptr; }, timeout))
        return nullptr;
    return waitUntilOpen(item->parent(), window, detail::remaining(deadline)) ? item : nullptr;
}

} // namespace plumbrook::test
