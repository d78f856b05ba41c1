/*
 * Wraps desktop hand-offs. openFile and showInFolder pass a URL to QDesktopServices; on failure
 * they call cannotOpen with a title, a message and the local path, so the caller can show where
 * the file is. copyFailedToast builds an error toast whose subtitle shows the target as a display
 * path.
 */
#include "foundation/files/DesktopFiles.h"

#include "foundation/files/FileUtility.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace plumbrook::desktop {

bool openFile(const QUrl &file, const QString &kind, const QString &name, const CannotOpen &cannotOpen)
{
    // An empty URL returns false without calling cannotOpen: there is nothing to point the user
    // to.
    if (file.isEmpty())
        return false;
    if (QDesktopServices::openUrl(file))
        return true;
    cannotOpen(QStringLiteral("Open"), QStringLiteral("No app is set up to open %1. The %2 is here:").arg(kind, name),
               file.toLocalFile());
    return false;
}

bool showInFolder(const QUrl &file, const QString &name, const CannotOpen &cannotOpen)
{
    if (file.isEmpty())
        return false;
    // Opens the folder holding the file, the absolute parent of its local path; the file itself is
    // not selected.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath())))
        return true;
    cannotOpen(QStringLiteral("Show in Folder"),
               QStringLiteral("No file manager is set up to show it. The %1 is here:").arg(name), file.toLocalFile());
    return false;
}

AlertToastData copyFailedToast(const QString &title, const QString &target, const QString &reason)
{
    AlertToastData toast = AlertToastData::error(title);
    // For a target of /home/ann/x.pdf and "Permission denied", the subtitle reads "~/x.pdf:
    // Permission denied"; an empty reason shows only the path.
    toast.subTitle = reason.isEmpty() ? FileUtility::displayPath(target)
                                      : QStringLiteral("%1: %2").arg(FileUtility::displayPath(target), reason);
    return toast;
}

} // namespace plumbrook::desktop
