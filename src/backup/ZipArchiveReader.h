#pragma once

#include "backup/RestoreError.h"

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
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    /** Its index in the archive. */
    quint64 index = 0;
};

/**
 * Reads an untrusted zip archive (zip64 included) in two passes, with libzip and zlib.
 *
 * inspect() reads only the archive's directory and refuses, before anything is written: names
 * that are empty, absolute, hold "..", "." or empty components, backslashes or control
 * characters, or a component longer than the file system takes; links and other special files;
 * encrypted entries and methods other than stored and deflated; duplicate
 * names and a name that is both a file and a folder; entries whose data overlap (one stream
 * unpacked many times); archives whose entries inflate, all together, more than 1000 to 1 or
 * beyond the free space. Where each entry lies is read apart from libzip (ZipDirectory), and
 * the two readings must agree.
 *
 * extract() then takes each entry's compressed bytes from libzip and inflates them itself, on
 * several threads, so that it can hold each entry to what the directory declares: its stream
 * must end exactly at its compressed size, inflate to its size and match its CRC. What is
 * written is counted against the declared total as it goes.
 *
 * libzip is in the zip engine plugin (ZipEngine), loaded on first use; without it, inspect() and
 * extract() fail before reading or writing an entry.
 */
class ZipArchiveReader
{
public:
    static constexpr double maxRatio = 1000.0;
    /** Up to this much in all, ratio is not a sign of a bomb (a small file of zeros compresses well). */
    static constexpr quint64 ratioFloor = 1024 * 1024;

    /** For tests: called on a worker with each file entry's name before it reads the entry. */
    using WorkerHook = std::function<void(const QString &entryName)>;

    static RestoreResult inspect(const QString &archivePath, qint64 freeBytes, QList<ZipEntry> *entries);

    /**
     * Reads every entry whole and checks it. `target(entry)` gives the path to write the entry
     * to (a new file; its folder is made), or an empty path to check it only. A worker that
     * throws fails the extraction.
     */
    static RestoreResult extract(const QString &archivePath, const QList<ZipEntry> &entries,
                                 const std::function<QString(const ZipEntry &)> &target, int threads = 0,
                                 const WorkerHook &hook = {});

    /** Why `name` may not be written anywhere, or empty when it is a safe relative path. */
    static QString nameProblem(const QString &name);
};

} // namespace plumbrook
