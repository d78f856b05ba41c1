/*
 * Writes each analytics event to the log at info level, as its name followed by its parameters as
 * key=value pairs separated by spaces, in the order given.
 */
#include "platform/analytics/UsageAnalytics.h"

#include "platform/Logging.h"

#include <QStringList>

namespace plumbrook {

void LocalUsageAnalytics::configure()
{
    m_configured = true;
    qCDebug(lcAnalytics) << "Analytics configured (local log only)";
}

void LocalUsageAnalytics::logEvent(const QString &name, const EventParameters &parameters)
{
    // The event is still logged before configure(); the warning only flags the order of calls.
    if (!m_configured)
        qCWarning(lcAnalytics) << "Event logged before configure():" << name;
    QStringList fields;
    fields.reserve(parameters.size());
    for (const auto &[key, value] : parameters)
        fields.append(key + QLatin1Char('=') + value);
    // An event with no parameters prints just its name, with no trailing separator.
    if (fields.isEmpty())
        qCInfo(lcAnalytics).noquote() << name;
    else
        qCInfo(lcAnalytics).noquote() << name << fields.join(QLatin1Char(' '));
}

} // namespace plumbrook
