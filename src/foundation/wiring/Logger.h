#pragma once

#include <QString>

#include <memory>

namespace plumbrook {

/** Logs a named user action. */
class AnalyticLogger
{
public:
    virtual ~AnalyticLogger() = default;
    virtual void logEvent(const QString &name) = 0;
};

/** Writes the event name, and nothing else, as one log line. Sends nothing anywhere. */
class AnalyticLoggerImpl : public AnalyticLogger
{
public:
    void logEvent(const QString &name) override;
};

/** The app's logger: Logger::logEvent("CLICK_…") from anywhere, any thread. */
class Logger
{
public:
    /** Resolves the "logger" key on first use (once, thread-safe), then logs through it. */
    static void logEvent(const QString &name);

private:
    static AnalyticLogger &logger();
};

} // namespace plumbrook
