/*
 * Holds at most one toast per view model and notifies QML when it changes. presentToast queues the
 * change onto the object's thread, setToastMessage applies it there, and clearToast empties it.
 */
#include "foundation/ui/BaseViewModel.h"

#include <QMetaObject>

namespace plumbrook {

BaseViewModel::BaseViewModel(QObject *parent)
    : QObject(parent)
{
}

void BaseViewModel::setToastMessage(const std::optional<AlertToastData> &toast)
{
    Q_ASSERT(thread() == QThread::currentThread());
    // Because an equal toast emits nothing, clearToast must run before the same message can be
    // presented again.
    if (m_toastMessage == toast)
        return;
    m_toastMessage = toast;
    Q_EMIT toastMessageChanged();
}

void BaseViewModel::presentToast(const QString &message)
{
    QMetaObject::invokeMethod(
        this, [this, toast = AlertToastData::regular(message)] { setToastMessage(toast); },
        Qt::QueuedConnection);
}

void BaseViewModel::clearToast()
{
    setToastMessage(std::nullopt);
}

QVariant BaseViewModel::toastMessageVariant() const
{
    return m_toastMessage ? QVariant::fromValue(*m_toastMessage) : QVariant();
}

} // namespace plumbrook
