#pragma once

#include "foundation/ui/AlertToastData.h"

#include <QObject>
#include <QVariant>
#include <QtQmlIntegration>

#include <optional>

namespace plumbrook {

/**
 * Base of every screen's view model: holds at most one toast to show.
 *
 * The toast changes only on the UI thread. presentToast() may be called from any thread and
 * always applies on a later turn of the UI event loop, never within the call. The screen binds
 * `toastMessage` to an AlertToastModifier and calls clearToast() from its `finished` signal.
 *
 * Work a view model starts keeps running when it is gone; deliver its results with
 * whenFinished(future, this, …) so that a destroyed view model is never touched.
 *
 * Subclasses name it `plumbrook::BaseViewModel` in full: the QML type registrar finds a base
 * class only by the name written there, and QML tooling then sees the toast members.
 */
class BaseViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the screens' view models")
    /** The toast to show: an alertToastData, or undefined when there is none. */
    Q_PROPERTY(QVariant toastMessage READ toastMessageVariant NOTIFY toastMessageChanged)

public:
    explicit BaseViewModel(QObject *parent = nullptr);

    const std::optional<AlertToastData> &toastMessage() const { return m_toastMessage; }
    /** Sets the toast now (UI thread only); an equal toast changes nothing. */
    void setToastMessage(const std::optional<AlertToastData> &toast);

    /** Shows `message` as a regular banner toast, on a later UI-thread turn. Any thread. */
    void presentToast(const QString &message);

    /** The toast has gone: clears it so the same message can be shown again. */
    Q_INVOKABLE void clearToast();

Q_SIGNALS:
    void toastMessageChanged();

private:
    QVariant toastMessageVariant() const;

    std::optional<AlertToastData> m_toastMessage;
};

} // namespace plumbrook
