/*
 * Defines the backup logging category, named "plumbrook.backup".
 */
#include "backup/BackupLogging.h"

namespace plumbrook {

Q_LOGGING_CATEGORY(lcBackup, "plumbrook.backup")

} // namespace plumbrook
