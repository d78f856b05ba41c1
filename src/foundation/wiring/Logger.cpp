/*
 * Logger forwards each event to the container's logger, resolved once; AnalyticLoggerImpl writes
 * just the name as one unquoted info line.
 */
#include "foundation/wiring/Logger.h"

#include "foundation/Logging.h"
#include "foundation/wiring/AppContainer.h"

namespace plumbrook {

void AnalyticLoggerImpl::logEvent(const QString &name)
{
    qCInfo(lcLogger).noquote() << name;
}

AnalyticLogger &Logger::logger()
{
    // The static holds the shared pointer, keeping the logger alive; the container is asked only
    // on the first call, so later replacements go unseen.
    static const std::shared_ptr<AnalyticLogger> instance = AppContainer::shared().logger();
    return *instance;
}

void Logger::logEvent(const QString &name)
{
    logger().logEvent(name);
}

} // namespace plumbrook
