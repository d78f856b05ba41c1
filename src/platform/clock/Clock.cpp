/*
 * Provides the real-time clock: one process-wide SystemClock makes EventLoopTimers, each wrapping
 * a single-shot QTimer owned by the given context. The timer's timeout runs the callback on the
 * context's event loop.
 */
#include "platform/clock/Clock.h"

#include <QPointer>
#include <QTimer>

namespace plumbrook {

namespace {

class EventLoopTimer final : public ClockTimer
{
public:
    EventLoopTimer(QObject *context, std::function<void()> timeout)
        : m_timer(new QTimer(context))
    {
        m_timer->setSingleShot(true);
        // With the context as receiver, the callback is dropped once the context is destroyed.
        QObject::connect(m_timer, &QTimer::timeout, context, std::move(timeout));
    }
    // The QPointer is null if the context has already destroyed the QTimer, so nothing is deleted
    // twice.
    ~EventLoopTimer() override { delete m_timer.data(); }

    void start(std::chrono::milliseconds interval) override { m_timer->start(interval); }
    void stop() override
    {
        if (m_timer)
            m_timer->stop();
    }
    bool isActive() const override { return m_timer && m_timer->isActive(); }

private:
    QPointer<QTimer> m_timer;
};

class SystemClock final : public Clock
{
public:
    std::unique_ptr<ClockTimer> makeTimer(QObject *context, std::function<void()> timeout) override
    {
        return std::make_unique<EventLoopTimer>(context, std::move(timeout));
    }
};

} // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace plumbrook
