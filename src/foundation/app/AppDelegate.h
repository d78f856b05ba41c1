#pragma once

#include "platform/analytics/UsageAnalytics.h"

namespace plumbrook {

/** What the app does once it has launched: configure analytics and report the launch. */
class AppDelegate
{
public:
    explicit AppDelegate(UsageAnalytics &analytics);

    /** Configures analytics and logs "NEW_LAUNCH" with the device's name. Always true. */
    bool applicationDidFinishLaunching();

    /** The name the device reports for itself. */
    static QString deviceName();

private:
    UsageAnalytics &m_analytics;
};

} // namespace plumbrook
