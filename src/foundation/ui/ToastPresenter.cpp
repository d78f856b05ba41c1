/*
 * Moves a bound toast through three clock timers. setToast schedules apply on a zero-delay timer,
 * apply shows the toast and arms the hide timer, and bannerHidden schedules complete. complete
 * emits finished only when no newer value waits and nothing is shown. m_pending carries the news
 * of a newer value from setToast to complete across those turns.
 */
#include "foundation/ui/ToastPresenter.h"

namespace plumbrook {

ToastPresenter::ToastPresenter(QObject *parent)
    : QObject(parent)
{
    setClock(Clock::system());
}

ToastPresenter::~ToastPresenter() = default;

void ToastPresenter::setClock(std::shared_ptr<Clock> clock)
{
    m_clock = std::move(clock);
    // All three timers come from the same clock, so a test clock controls every step of the
    // sequence.
    m_applyLater = m_clock->makeTimer(this, [this] { apply(); });
    m_hide = m_clock->makeTimer(this, [this] { setShow(false); });
    m_completeLater = m_clock->makeTimer(this, [this] { complete(); });
}

void ToastPresenter::setToast(const std::optional<AlertToastData> &toast)
{
    if (m_toast == toast)
        return;
    m_toast = toast;
    Q_EMIT toastChanged();
    // Presented or hidden on the next turn.
    m_pending = true;
    m_applyLater->start(std::chrono::milliseconds(0));
}

QVariant ToastPresenter::toastVariant() const
{
    return m_toast ? QVariant::fromValue(*m_toast) : QVariant();
}

void ToastPresenter::setToastVariant(const QVariant &toast)
{
    if (toast.metaType() == QMetaType::fromType<AlertToastData>())
        setToast(toast.value<AlertToastData>());
    else
        setToast(std::nullopt);
}

void ToastPresenter::apply()
{
    m_pending = false;
    if (!m_toast) {
        setShow(false);
        return;
    }
    // m_displayed keeps the last toast after m_toast clears, so the banner still has something to
    // draw while it hides.
    if (!(m_displayed == *m_toast)) {
        m_displayed = *m_toast;
        Q_EMIT displayedChanged();
    }
    setShow(true);
    // A toast with an empty subTitle hides after 2000 ms. One with a subTitle hides after 5000 ms.
    m_hide->start(m_displayed.subTitle.isEmpty() ? duration : durationWithSubTitle);
}

void ToastPresenter::dismiss()
{
    setShow(false);
}

void ToastPresenter::bannerHidden()
{
    m_completeLater->start(std::chrono::milliseconds(0));
}

void ToastPresenter::complete()
{
    // The owner has already bound the next toast, or it shows again: nothing has gone.
    if (!m_pending && !m_show)
        Q_EMIT finished();
}

void ToastPresenter::setShow(bool show)
{
    // The hide timer is stopped on every hide, even when already hidden, so a tap or a cleared
    // toast leaves no later hide pending.
    if (!show)
        m_hide->stop();
    if (m_show == show)
        return;
    m_show = show;
    Q_EMIT showChanged();
}

} // namespace plumbrook
