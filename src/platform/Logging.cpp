/*
 * Defines the app's logging categories, one per area; their names are what logging rules match to
 * enable or silence each area.
 */
#include "platform/Logging.h"

namespace plumbrook {

Q_LOGGING_CATEGORY(lcStore, "plumbrook.store")
Q_LOGGING_CATEGORY(lcKeyValue, "plumbrook.keyvalue")
Q_LOGGING_CATEGORY(lcNotifications, "plumbrook.notifications")
Q_LOGGING_CATEGORY(lcAnalytics, "plumbrook.analytics")
Q_LOGGING_CATEGORY(lcPaths, "plumbrook.paths")
Q_LOGGING_CATEGORY(lcPlugins, "plumbrook.plugins")

} // namespace plumbrook
