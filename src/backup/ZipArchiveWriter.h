#pragma once

#include "foundation/ui/TaskResult.h"

#include <QList>
#include <QString>

#include <functional>

namespace plumbrook {

/** One file to put into an archive, under its entry name ("Documents/images/a.jpeg"). */
struct ZipSource
{
    QString path;
    QString entryName;
};

/**
 * Writes a zip archive with libzip: every entry deflated at zlib's default level, no encryption,
 * no folder entries, no extra fields or comments, attributes 0, the file's modification time in
 * local time; zip64 records wherever sizes, offsets or the entry count need them. Files are read
 * and deflated on several threads at once and handed to libzip already compressed, in order; at
 * most a few files are in memory at a time. Very large files are deflated by libzip itself
 * while they stream.
 *
 * The archive is written under the writer's temporary name beside `archivePath` (libzip's own
 * temporary file beside that one carries it too), synced, and renamed over the path once complete,
 * then its folder is synced: a failed write leaves any earlier archive as it was, and a written
 * archive outlasts a power loss. Blocks: call off the UI thread. libzip is in the zip engine plugin
 * (ZipEngine), loaded by the first write; without it, write() fails and writes nothing.
 */
class ZipArchiveWriter
{
public:
    /** Receives the share of bytes done, after each file, and 1 at the end. */
    using Progress = std::function<void(double share)>;
    /** For tests: called on a worker with each file's path before it reads and deflates the file. */
    using WorkerHook = std::function<void(const QString &path)>;

    /**
     * Every file below `folder` (hidden ones included), named `rootName`/<relative path>. Links
     * are followed, as the app follows them everywhere: what a link holds is listed under the
     * link's own path. A link to a folder on the way down or to one that holds it (which would
     * loop, or take in the whole disk), to `stateFolder` or a folder that holds it, to a folder
     * within `workingFolder` or holding it, and a link to nothing are left out and logged; so is
     * a file of a write not yet in place.
     */
    static QList<ZipSource> filesBelow(const QString &folder, const QString &rootName, const QStringList &skippedTopLevel = {},
                                       const QString &stateFolder = {}, const QString &workingFolder = {});

    /**
     * A worker that throws fails the write, as a file that cannot be read does; a file that
     * cannot be read also sets `unreadable` (when given) to its path.
     */
    static TaskResult<void> write(const QList<ZipSource> &sources, const QString &archivePath,
                                  const Progress &progress = {}, int threads = 0, const WorkerHook &hook = {},
                                  QString *unreadable = nullptr);

    /**
     * Removes what writes killed midway left beside `archivePath`: the files of the writer's
     * temporary name (isTemporaryName()), nothing else, nothing through a link. Only while the
     * backup lock is held, so that no write is running.
     */
    static void removeLeftovers(const QString &archivePath);
};

} // namespace plumbrook
