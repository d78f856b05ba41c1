#pragma once

#include <QByteArray>
#include <QString>

namespace plumbrook {

/**
 * Writes `data` as the whole of `path`, atomically: a temporary file beside it ("<name>.XXXXXX",
 * as QSaveFile names its own), synced, then renamed over it. True only when all of it reached
 * the disk; a failure leaves `path` as it was and no temporary file behind. `error` receives why.
 *
 * Never writes through a symbolic link: a link at `path` is replaced by the file itself, and what
 * it points at stays as it was. (QSaveFile follows the link and replaces the file it points at.)
 * An existing file keeps its permissions; a new one gets the default ones (0666 less the umask).
 */
bool writeWholeFile(const QString &path, const QByteArray &data, QString *error = nullptr);

/** Where a file that cannot be read is set aside: <file>.unreadable, or -2, -3… when that is taken. */
QString unusedAsideName(const QString &filePath);

} // namespace plumbrook
