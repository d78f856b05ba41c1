/*
 * Declares the app's logging categories so any source can log under them with qCDebug and the
 * like.
 */
#pragma once

#include <QLoggingCategory>

namespace plumbrook {

Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcKeyValue)
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)
Q_DECLARE_LOGGING_CATEGORY(lcAnalytics)
Q_DECLARE_LOGGING_CATEGORY(lcPaths)
Q_DECLARE_LOGGING_CATEGORY(lcPlugins)

} // namespace plumbrook
