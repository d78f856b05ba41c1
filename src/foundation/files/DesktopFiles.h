#pragma once

#include "foundation/ui/AlertToastData.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace plumbrook::desktop {

/** Told what to show the user when the desktop had nothing to open a file with: a title, a line, where the file is. */
using CannotOpen = std::function<void(const QString &title, const QString &message, const QString &location)>;

/**
 * Opens the local `file` with the desktop's default application for `kind` ("PDF files"); when there
 * is none, tells `cannotOpen` where the `name` ("report") is instead. False then, or for no file.
 */
bool openFile(const QUrl &file, const QString &kind, const QString &name, const CannotOpen &cannotOpen);

/** Opens the folder that holds the local `file`; when nothing can show it, tells `cannotOpen` where it is. */
bool showInFolder(const QUrl &file, const QString &name, const CannotOpen &cannotOpen);

/**
 * The toast of a copy that could not be saved: `title`, and under it where the copy was to go
 * (the file `target`) and why, as the system said (`reason`: "Permission denied").
 */
AlertToastData copyFailedToast(const QString &title, const QString &target, const QString &reason);

} // namespace plumbrook::desktop
