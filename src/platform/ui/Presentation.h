#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QWindow>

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
};

} // namespace plumbrook
