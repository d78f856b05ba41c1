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
 * Writes a zip archive: every entry deflated at zlib's default level, no encryption, no folder
 * entries, no extra fields or comments, attributes 0, the file's modification time in local
 * time. Files are read and deflated on several threads at once and written in order, raw,
 * through minizip; at most a few files are in memory at a time. Very large files are deflated
 * by minizip itself while they stream.
 *
 * The archive is written under a temporary name beside `archivePath` and renamed over it once
 * complete, so a failed write leaves any earlier archive as it was. Blocks: call off the UI thread.
 */
class ZipArchiveWriter
{
public:
    /** Receives the share of bytes done, after each file, and 1 at the end. */
    using Progress = std::function<void(double share)>;

    /** Every file below `folder` (hidden ones included, links skipped), named `rootName`/<relative path>. */
    static QList<ZipSource> filesBelow(const QString &folder, const QString &rootName, const QStringList &skippedTopLevel = {});

    static TaskResult<void> write(const QList<ZipSource> &sources, const QString &archivePath,
                                  const Progress &progress = {}, int threads = 0);
};

} // namespace plumbrook
