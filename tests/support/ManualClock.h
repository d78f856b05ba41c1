/*
 * A Clock whose time stands still until advance() moves it. Each Timer adds itself to the clock's
 * m_timers when made and removes itself when destroyed, so the clock must outlive its timers.
 * start() only records a deadline, `m_now` plus the interval. advance() then fires due timers one
 * at a time, earliest first, moving `m_now` to each deadline before calling it. Timers are
 * one-shot: firing clears m_active, and a timeout may start one again.
 */
#pragma once

#include "platform/clock/Clock.h"

#include <QPointer>

#include <algorithm>
#include <list>

namespace plumbrook::test {

/** A clock that only moves when the test says so; due timers fire in deadline order. */
class ManualClock final : public Clock
{
public:
    std::unique_ptr<ClockTimer> makeTimer(QObject *context, std::function<void()> timeout) override
    {
        return std::make_unique<Timer>(*this, context, std::move(timeout));
    }

    /** Moves time on, firing every timer that falls due on the way. */
    void advance(std::chrono::milliseconds by)
    {
        // Example: with now at 100 and `by` at 50, timers due at 140 and 120 fire in the order
        // 120, 140, with now reading 120 and then 140 inside their timeouts, and 150 at the end.
        const std::chrono::milliseconds until = m_now + by;
        for (;;) {
            Timer *next = nullptr;
            for (Timer *timer : m_timers) {
                // The timer list is scanned again on each pass, so a timer that a timeout started
                // or restarted before `until` is also fired. With equal deadlines the strict <
                // keeps the earlier-made timer.
                if (timer->m_active && timer->m_deadline <= until && (!next || timer->m_deadline < next->m_deadline))
                    next = timer;
            }
            if (!next)
                break;
            m_now = next->m_deadline;
            // Cleared before the callback so that a timeout restarting its own timer stays active.
            next->m_active = false;
            // The QPointer is null once the context object is gone, and the timer then lapses
            // without a call.
            if (next->m_context)
                next->m_timeout();
        }
        m_now = until;
    }

    std::chrono::milliseconds now() const { return m_now; }

private:
    class Timer final : public ClockTimer
    {
    public:
        Timer(ManualClock &clock, QObject *context, std::function<void()> timeout)
            : m_clock(clock)
            , m_context(context)
            , m_timeout(std::move(timeout))
        {
            m_clock.m_timers.push_back(this);
        }
        ~Timer() override { m_clock.m_timers.remove(this); }

        void start(std::chrono::milliseconds interval) override
        {
            m_deadline = m_clock.m_now + interval;
            m_active = true;
        }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }

        ManualClock &m_clock;
        QPointer<QObject> m_context;
        std::function<void()> m_timeout;
        std::chrono::milliseconds m_deadline{0};
        bool m_active = false;
    };

    std::chrono::milliseconds m_now{0};
    std::list<Timer *> m_timers;
};

} // namespace plumbrook::test
