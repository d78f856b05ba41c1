/*
 * Configures analytics at launch, then logs a launch event tagged with the machine's host name as
 * the device name.
 */
#include "foundation/app/AppDelegate.h"

#include <QSysInfo>

namespace plumbrook {

AppDelegate::AppDelegate(UsageAnalytics &analytics)
    : m_analytics(analytics)
{
}

bool AppDelegate::applicationDidFinishLaunching()
{
    m_analytics.configure();
    m_analytics.logEvent(QStringLiteral("NEW_LAUNCH"), {{QStringLiteral("device"), deviceName()}});
    return true;
}

QString AppDelegate::deviceName()
{
    return QSysInfo::machineHostName();
}

} // namespace plumbrook
