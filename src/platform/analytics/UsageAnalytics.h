#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace plumbrook {

/** Named parameters of one analytics event, in the order given. */
using EventParameters = QList<QPair<QString, QString>>;

/** The usage-analytics client the app reports to. */
class UsageAnalytics
{
public:
    virtual ~UsageAnalytics() = default;
    virtual void configure() = 0;
    virtual void logEvent(const QString &name, const EventParameters &parameters = {}) = 0;
};

/**
 * The analytics client of this build: it writes each event as one line to the log
 * (category plumbrook.analytics) and sends, stores and counts nothing.
 */
class LocalUsageAnalytics : public UsageAnalytics
{
public:
    void configure() override;
    void logEvent(const QString &name, const EventParameters &parameters = {}) override;

    bool isConfigured() const { return m_configured; }

private:
    bool m_configured = false;
};

} // namespace plumbrook
