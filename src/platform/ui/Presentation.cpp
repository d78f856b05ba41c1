#include "platform/ui/Presentation.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QWindow>

#include <algorithm>

namespace plumbrook {

QWindow *activeWindowScene()
{
    // A background or inactive application has no scene to prompt in.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return nullptr;
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->isVisible() && window->isActive())
            return window;
    }
    return nullptr;
}

Presentation::Presentation(QObject *parent)
    : QObject(parent)
{
}

QWindow *Presentation::activeWindowScene() const
{
    return plumbrook::activeWindowScene();
}

qreal Presentation::contentWidth(qreal width)
{
    return std::max<qreal>(0, std::min(width, tabletWidth));
}

bool Presentation::dismissTopPopup(QQuickItem *overlay) const
{
    if (!overlay)
        return false;
    // The overlay's children are the popups' items, the last on top; each item's QObject parent
    // is its popup.
    QList<QQuickItem *> items = overlay->childItems();
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        QQuickItem *item = *it;
        QObject *popup = item->parent();
        if (!item->isVisible() || !popup || !popup->inherits("QQuickPopup"))
            continue;
        // Popup.CloseOnEscape
        constexpr int closeOnEscape = 0x001;
        if (!(popup->property("closePolicy").toInt() & closeOnEscape))
            return true;
        if (popup->metaObject()->indexOfMethod("reject()") >= 0)
            QMetaObject::invokeMethod(popup, "reject");
        else
            QMetaObject::invokeMethod(popup, "close");
        return true;
    }
    return false;
}

} // namespace plumbrook
