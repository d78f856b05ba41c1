#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QWindow>

#include <QQuickItem>

namespace plumbrook {

/** The window in which a system prompt (the store review) may appear: the active one, or none. */
QWindow *activeWindowScene();

/** QML face of the presentation helpers: `Presentation.activeWindowScene()`. */
class Presentation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Presentation(QObject *parent = nullptr);

    Q_INVOKABLE QWindow *activeWindowScene() const;

    /** A tablet's width, the widest a screen's content column grows. */
    static constexpr qreal tabletWidth = 820;

    /**
     * The width of a screen's content in a window `width` wide: all of it up to a tablet's
     * width; beyond, a column of a tablet's width that the screen centres, so that a laptop's
     * window shows the tablet's layout rather than stretching it.
     */
    Q_INVOKABLE static qreal contentWidth(qreal width);

    /**
     * Escape's first job: closes the top open popup (dialog, menu, sheet) shown in `overlay`, a
     * dialog by rejecting it. False when none is open. A popup that must not close on Escape
     * (its closePolicy lacks CloseOnEscape) stays, and still takes the key.
     */
    Q_INVOKABLE bool dismissTopPopup(QQuickItem *overlay) const;
};

} // namespace plumbrook
