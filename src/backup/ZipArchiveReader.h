#pragma once

#include "foundation/ui/TaskResult.h"

#include <QList>
#include <QString>

#include <functional>

namespace plumbrook {

/** One entry of an archive, as its central directory describes it. */
struct ZipEntry
{
    /** The entry's name, without the trailing "/" of a folder entry. */
    QString name;
    bool isFolder = false;
    int method = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    // Where the entry's record is, for a second handle on the same archive.
    quint64 directoryOffset = 0;
    quint64 fileNumber = 0;
};

/**
 * Reads an untrusted zip archive in two passes. inspect() reads only the central directory and
 * refuses, before anything is written: names that are empty, absolute, hold "..", "." or empty
 * components, backslashes or control characters; links and other special files; encrypted
 * entries and unknown methods; duplicate names and a name that is both a file and a folder;
 * and archives that would not fit the free space or that inflate more than 1000 to 1.
 * extract() then inflates every entry on several threads, each reading only up to the declared
 * size, and fails on a CRC or size mismatch or a truncated entry.
 */
class ZipArchiveReader
{
public:
    static constexpr double maxRatio = 1000.0;
    /** Below this size, ratio is not a sign of a bomb (a small file of zeros compresses well). */
    static constexpr quint64 ratioFloor = 1024 * 1024;

    static TaskResult<QList<ZipEntry>> inspect(const QString &archivePath, qint64 freeBytes);

    /**
     * Reads every entry whole and checks it. `target(entry)` gives the path to write the entry
     * to (a new file; its folder is made), or an empty path to check it only.
     */
    static TaskResult<void> extract(const QString &archivePath, const QList<ZipEntry> &entries,
                                    const std::function<QString(const ZipEntry &)> &target, int threads = 0);

    /** Why `name` may not be written anywhere, or empty when it is a safe relative path. */
    static QString nameProblem(const QString &name);
};

} // namespace plumbrook
