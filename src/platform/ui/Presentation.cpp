#include "platform/ui/Presentation.h"

#include <QGuiApplication>
#include <QWindow>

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

} // namespace plumbrook
