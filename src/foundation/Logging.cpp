/*
 * Defines the app's logging categories, one per area, each under a plumbrook name that Qt's
 * logging rules can filter.
 */
#include "foundation/Logging.h"

namespace plumbrook {

Q_LOGGING_CATEGORY(lcApp, "plumbrook.app")
Q_LOGGING_CATEGORY(lcDataSource, "plumbrook.datasource")
Q_LOGGING_CATEGORY(lcRepository, "plumbrook.repository")
Q_LOGGING_CATEGORY(lcCleanup, "plumbrook.cleanup")
Q_LOGGING_CATEGORY(lcSettings, "plumbrook.settings")
Q_LOGGING_CATEGORY(lcFiles, "plumbrook.files")
Q_LOGGING_CATEGORY(lcImages, "plumbrook.images")
Q_LOGGING_CATEGORY(lcLogger, "plumbrook.logger")

} // namespace plumbrook
