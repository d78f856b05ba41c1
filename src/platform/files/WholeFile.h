#pragma once

#include <QByteArray>
#include <QString>

namespace plumbrook {

/**
 * Writes `data` as the whole of `path`, atomically and durably: a temporary file beside it
 * (named by temporaryNameFor()), synced, renamed over it, then the folder synced,
 * so that the new file is what a power loss leaves at `path`. True only when all of it reached
 * the disk; a failure before the rename leaves `path` as it was and no temporary file behind.
 * When only the folder's sync fails, the new file is in place but may not outlast a power loss:
 * false all the same, so that nothing is said to be kept on its strength. `error` receives why.
 *
 * Never writes through a symbolic link: a link at `path` is replaced by the file itself, and what
 * it points at stays as it was. (QSaveFile follows the link and replaces the file it points at.)
 * An existing file keeps its permissions; a new one gets the default ones (0666 less the umask).
 */
bool writeWholeFile(const QString &path, const QByteArray &data, QString *error = nullptr);

/**
 * Writes a file that lives only until the operation that writes it ends (a report's pictures, a
 * backup's working files) as writeWholeFile() does, a new file beside it that takes its name and
 * never a write through a link, but without syncing anything: a crash ends the operation that
 * needed the file, so making it outlast one would only cost time.
 */
bool writeScratchFile(const QString &path, const QByteArray &data, QString *error = nullptr);

/**
 * Puts in place, as writeWholeFile() does, a file that another writer (a library that writes
 * files of its own) wrote whole at `written`, a name temporaryNameFor() gave beside `path`: synced,
 * given the permissions of a file at `path`, renamed over it (a link there is replaced, never
 * written through), then its folder synced. A failure before the rename removes `written` and
 * leaves `path` as it was. False, with why in `error`, when any of it fails.
 */
bool placeWrittenFile(const QString &written, const QString &path, QString *error = nullptr);

/**
 * Writes out everything written so far to the file system that holds `path`, file data and
 * folders alike (syncfs): for many files written unsynced that must all be on the disk at one
 * moment, where one sync each would take far longer. False, with why in `error`, when it fails.
 */
bool syncFileSystemOf(const QString &path, QString *error = nullptr);

/**
 * Makes the folder `path`, with the folders above it that are missing, as QDir::mkpath() does,
 * and syncs the folder that holds each one it makes: what is later written durably into a new
 * folder is only on the disk once the folder is too. Nothing is synced when `path` already is a
 * folder (or a link to one). False, with why in `error`, when it cannot be made.
 */
bool makeFolders(const QString &path, QString *error = nullptr);

/** Where a file that cannot be read is set aside: <file>.unreadable, or -2, -3… when that is taken. */
QString unusedAsideName(const QString &filePath);

} // namespace plumbrook
