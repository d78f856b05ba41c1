/*
 * Fills the backup paths from AppPaths and derives the state folder, the archive folder and the
 * archive path from them by joining with '/'.
 */
#include "backup/BackupLocations.h"

#include "platform/paths/AppPaths.h"

#include <QFileInfo>

namespace plumbrook {

BackupLocations BackupLocations::app()
{
    BackupLocations locations;
    locations.documents = AppPaths::documents();
    locations.temporary = AppPaths::temporary();
    locations.storeFile = AppPaths::storeFile();
    locations.preferencesFile = AppPaths::keyValueFile();
    locations.journalFile = AppPaths::restoreJournal();
    return locations;
}

QString BackupLocations::stateFolder() const
{
    // An empty journal path gives an empty folder, not one derived from it.
    return journalFile.isEmpty() ? QString() : QFileInfo(journalFile).absolutePath();
}

QString BackupLocations::archiveFolder() const
{
    // Example: temporary "/tmp/p" gives "/tmp/p/backup".
    return temporary + QLatin1Char('/') + QLatin1String(archiveFolderName);
}

QString BackupLocations::archivePath() const
{
    return archiveFolder() + QLatin1Char('/') + QLatin1String(archiveFileName);
}

} // namespace plumbrook
