#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace plumbrook {

/** A single-shot timer; starting it again moves its deadline. UI thread only. */
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

/** Where a view model's timers run: the UI event loop, or a clock that a test moves by hand. */
class Clock
{
public:
    virtual ~Clock() = default;
    /** A timer that calls `timeout` on `context`'s thread, never after `context` is gone. */
    virtual std::unique_ptr<ClockTimer> makeTimer(QObject *context, std::function<void()> timeout) = 0;

    /** Real time on the event loop of the timer's context. */
    static std::shared_ptr<Clock> system();
};

} // namespace plumbrook
