/*
 * Reads a zip archive's central directory directly from the file, apart from libzip, and checks it
 * against the file. read() finds the end record by scanning back from the end of the file and
 * takes the zip64 end record instead when a locator sits just before the end record. It requires a
 * single disk and a directory that fills exactly the space up to that record. It parses each
 * central record and uses applyZip64Extra() to replace saturated fields. It then visits the local
 * headers in offset order: each must carry the same name and agree with its record
 * (localAgrees()), and each entry's data must end before the next header and before the directory.
 * The first problem found is returned, and dataOffset is filled for every entry.
 */
#include "backup/ZipDirectory.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <numeric>

namespace plumbrook {

namespace {

using Reason = RestoreError::Reason;

constexpr quint32 endSignature = 0x06054b50;
constexpr quint32 zip64EndSignature = 0x06064b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint32 centralSignature = 0x02014b50;
constexpr quint32 localSignature = 0x04034b50;
constexpr qint64 endSize = 22;
constexpr qint64 zip64LocatorSize = 20;
constexpr qint64 zip64EndSize = 56;
constexpr qint64 centralSize = 46;
constexpr qint64 localSize = 30;
// The comment length is a 16-bit field, so the end record lies within the last 22 + 65535 = 65557
// bytes.
constexpr qint64 maxComment = 0xFFFF;
constexpr quint16 zip64ExtraId = 0x0001;
constexpr quint16 dataDescriptorFlag = 0x0008;

// No bounds test: every caller first checks that `bytes` holds sizeof(T) bytes at `at`.
template <typename T>
T le(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

// A failed seek gives an empty array and a short read gives fewer bytes, so callers compare the
// size they get with the size they asked for.
QByteArray readAt(QFile &file, quint64 offset, qint64 length)
{
    if (!file.seek(qint64(offset)))
        return QByteArray();
    return file.read(length);
}

RestoreResult damaged(const QString &why)
{
    return RestoreResult(Reason::Damaged, why);
}

/** The zip64 values that replace the record's saturated ones, in the order the format fixes. */
bool applyZip64Extra(const QByteArray &extra, ZipDirectoryEntry &entry, bool diskSaturated)
{
    // 0xFFFFFFFF in a 32-bit field means the real value is in the zip64 extra. Only the saturated
    // fields are taken from it, in the order size, compressed size, offset: a record with only its
    // offset saturated reads a single 8-byte value. With nothing saturated, the extra is not read.
    const bool needSize = entry.uncompressedSize == 0xFFFFFFFF;
    const bool needCompressed = entry.compressedSize == 0xFFFFFFFF;
    const bool needOffset = entry.localHeaderOffset == 0xFFFFFFFF;
    if (!needSize && !needCompressed && !needOffset && !diskSaturated)
        return true;
    // Extra blocks are an id (2 bytes), a size (2 bytes) and data; a block that runs past the
    // field fails the whole record.
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const quint16 id = le<quint16>(extra, at);
        const quint16 size = le<quint16>(extra, at + 2);
        if (at + 4 + size > extra.size())
            return false;
        if (id == zip64ExtraId) {
            const QByteArray field = extra.mid(at + 4, size);
            qsizetype read = 0;
            auto take = [&](quint64 &value) {
                if (read + 8 > field.size())
                    return false;
                value = le<quint64>(field, read);
                read += 8;
                return true;
            };
            // Stops at the first value the zip64 block is too short to hold.
            if ((needSize && !take(entry.uncompressedSize)) || (needCompressed && !take(entry.compressedSize))
                || (needOffset && !take(entry.localHeaderOffset)))
                return false;
            // The disk number follows; only one disk is accepted, and the caller checks it.
            return !diskSaturated || (read + 4 <= field.size() && le<quint32>(field, read) == 0);
        }
        at += 4 + size;
    }
    // Something was saturated, but no zip64 block supplies it.
    return false;
}

/**
 * Whether a local header tells of its entry what the central directory does: the method, whether
 * it is encrypted, and, unless the entry's CRC and sizes follow its data in a descriptor (a
 * streamed entry, whose header may hold zeros or a part of them), its CRC and sizes.
 */
bool localAgrees(const QByteArray &local, const QByteArray &extra, const ZipDirectoryEntry &entry)
{
    // Local header layout: flags at 6, method at 8, CRC at 14, compressed size at 18, size at 22,
    // name length at 26, extra length at 28.
    const quint16 flags = le<quint16>(local, 6);
    constexpr quint16 encrypted = ZipDirectoryEntry::encryptedFlag;
    if (le<quint16>(local, 8) != entry.method || (flags & encrypted) != (entry.flags & encrypted))
        return false;
    // The flag on either side is enough to skip the CRC and size comparison.
    if ((flags | entry.flags) & dataDescriptorFlag)
        return true;
    quint64 uncompressed = le<quint32>(local, 22);
    quint64 compressed = le<quint32>(local, 18);
    if (uncompressed == 0xFFFFFFFF || compressed == 0xFFFFFFFF) {
        // A local zip64 field holds both sizes, whichever of them is saturated.
        bool found = false;
        // Only the first zip64 block counts; one shorter than the 16 bytes of both sizes makes the
        // header disagree.
        for (qsizetype at = 0; at + 4 <= extra.size() && !found;) {
            const quint16 id = le<quint16>(extra, at);
            const quint16 size = le<quint16>(extra, at + 2);
            if (at + 4 + size > extra.size())
                return false;
            if (id == zip64ExtraId) {
                if (size < 16)
                    return false;
                uncompressed = le<quint64>(extra, at + 4);
                compressed = le<quint64>(extra, at + 12);
                found = true;
            }
            at += 4 + size;
        }
        // A saturated local size with no zip64 block gives nothing to compare, so the header
        // disagrees.
        if (!found)
            return false;
    }
    // All three values are compared at 64 bits, after any zip64 replacement on both sides.
    return le<quint32>(local, 14) == entry.crc && uncompressed == entry.uncompressedSize && compressed == entry.compressedSize;
}

} // namespace

// `entries` is cleared first and filled as records pass, so after a failure it may hold only part
// of the directory.
RestoreResult ZipDirectory::read(const QString &archivePath, QList<ZipDirectoryEntry> *entries)
{
    entries->clear();
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return RestoreResult(Reason::NotAnArchive, QStringLiteral("Cannot read the archive: ") + file.errorString());
    const quint64 fileSize = quint64(file.size());
    // A file shorter than an end record cannot be a zip archive.
    if (fileSize < quint64(endSize))
        return RestoreResult(Reason::NotAnArchive, QStringLiteral("Not a readable zip archive"));

    // The end record is the last one whose comment runs exactly to the end of the file.
    const qint64 tailSize = qint64(std::min<quint64>(fileSize, endSize + maxComment));
    // A 10,000-byte file is read whole; a larger file is read from its last 65557 bytes.
    const quint64 tailStart = fileSize - quint64(tailSize);
    const QByteArray tail = readAt(file, tailStart, tailSize);
    if (tail.size() != tailSize)
        return damaged(QStringLiteral("Cannot read the archive's end"));
    qsizetype end = -1;
    // The scan runs from the last possible position backwards and takes the first signature whose
    // comment length, read at +20, ends the record exactly at the end of the file: a signature 30
    // bytes from the end needs a comment length of 8.
    for (qsizetype at = tail.size() - endSize; at >= 0; --at) {
        if (le<quint32>(tail, at) == endSignature && at + endSize + le<quint16>(tail, at + 20) == tail.size()) {
            end = at;
            break;
        }
    }
    if (end < 0) {
        // Zip entries without an end: an archive cut short, not some other file.
        if (readAt(file, 0, 4) == QByteArrayLiteral("PK\x03\x04"))
            return damaged(QStringLiteral("The archive is cut short: it has no end record"));
        // Neither an end record nor a leading local header: some other kind of file.
        return RestoreResult(Reason::NotAnArchive, QStringLiteral("Not a readable zip archive"));
    }
    // These values come from the classic 16- and 32-bit fields; a zip64 end record replaces all of
    // them.
    const quint64 endOffset = tailStart + quint64(end);
    quint64 disk = le<quint16>(tail, end + 4);
    quint64 directoryDisk = le<quint16>(tail, end + 6);
    quint64 diskEntries = le<quint16>(tail, end + 8);
    quint64 count = le<quint16>(tail, end + 10);
    quint64 directorySize = le<quint32>(tail, end + 12);
    quint64 directoryOffset = le<quint32>(tail, end + 16);
    // The place where the directory must end: the end record, or the zip64 end record when there
    // is one.
    quint64 directoryLimit = endOffset;

    // The zip64 locator is the 20 bytes just before the end record.
    if (endOffset >= quint64(zip64LocatorSize)) {
        const QByteArray locator = readAt(file, endOffset - zip64LocatorSize, zip64LocatorSize);
        if (locator.size() == zip64LocatorSize && le<quint32>(locator, 0) == zip64LocatorSignature) {
            const quint64 recordOffset = le<quint64>(locator, 8);
            // The locator must name disk 0 for the zip64 record and a total of one disk.
            if (le<quint32>(locator, 4) != 0 || le<quint32>(locator, 16) != 1)
                return damaged(QStringLiteral("A multi-disk archive"));
            // The zip64 record must lie wholly before the locator. Testing endOffset first keeps
            // the subtraction from wrapping: with endOffset 100, recordOffset may be at most 24.
            if (endOffset < quint64(zip64LocatorSize + zip64EndSize)
                || recordOffset > endOffset - zip64LocatorSize - zip64EndSize)
                return damaged(QStringLiteral("The zip64 end record is out of place"));
            const QByteArray record = readAt(file, recordOffset, zip64EndSize);
            if (record.size() != zip64EndSize || le<quint32>(record, 0) != zip64EndSignature)
                return damaged(QStringLiteral("The zip64 end record is missing"));
            disk = le<quint32>(record, 16);
            directoryDisk = le<quint32>(record, 20);
            diskEntries = le<quint64>(record, 24);
            count = le<quint64>(record, 32);
            directorySize = le<quint64>(record, 40);
            directoryOffset = le<quint64>(record, 48);
            directoryLimit = recordOffset;
        } else if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
            return damaged(QStringLiteral("The zip64 end record is missing"));
        }
    }
    // Only a single-disk archive is accepted, and its entry count must match the count on that
    // disk.
    if (disk != 0 || directoryDisk != 0 || diskEntries != count)
        return damaged(QStringLiteral("A multi-disk archive"));
    // No gap and no overlap are allowed: with the end record at 1000 and the directory at 800, its
    // size must be 200.
    if (directoryOffset > directoryLimit || directorySize != directoryLimit - directoryOffset)
        return damaged(QStringLiteral("The central directory is not where the end record says"));
    // Each central record is at least 46 bytes, so a 200-byte directory holds at most 4 records;
    // this bounds the count before memory is reserved.
    if (count > directorySize / quint64(centralSize))
        return damaged(QStringLiteral("The central directory is shorter than its entry count"));

    const QByteArray directory = readAt(file, directoryOffset, qint64(directorySize));
    if (quint64(directory.size()) != directorySize)
        return damaged(QStringLiteral("Cannot read the central directory"));
    entries->reserve(qsizetype(count));
    qsizetype at = 0;
    for (quint64 i = 0; i < count; ++i) {
        // The fixed part is bounds-checked before any of its fields is read.
        if (at + centralSize > directory.size() || le<quint32>(directory, at) != centralSignature)
            return damaged(QStringLiteral("Damaged central directory"));
        ZipDirectoryEntry entry;
        entry.versionMadeBy = le<quint16>(directory, at + 4);
        entry.flags = le<quint16>(directory, at + 8);
        entry.method = le<quint16>(directory, at + 10);
        entry.crc = le<quint32>(directory, at + 16);
        entry.compressedSize = le<quint32>(directory, at + 20);
        entry.uncompressedSize = le<quint32>(directory, at + 24);
        const quint16 nameLength = le<quint16>(directory, at + 28);
        const quint16 extraLength = le<quint16>(directory, at + 30);
        const quint16 commentLength = le<quint16>(directory, at + 32);
        const quint16 startDisk = le<quint16>(directory, at + 34);
        entry.externalAttributes = le<quint32>(directory, at + 38);
        entry.localHeaderOffset = le<quint32>(directory, at + 42);
        // The record's end, from its three 16-bit lengths, is checked against the directory before
        // name or extra is taken.
        const qsizetype recordEnd = at + centralSize + nameLength + extraLength + commentLength;
        if (recordEnd > directory.size())
            return damaged(QStringLiteral("Damaged central directory"));
        entry.rawName = directory.mid(at + centralSize, nameLength);
        // The zip64 extra is applied before the disk test, because a start disk of 0xFFFF means
        // the real disk number is in the extra, which must then be 0.
        if (!applyZip64Extra(directory.mid(at + centralSize + nameLength, extraLength), entry, startDisk == 0xFFFF))
            return damaged(QStringLiteral("Damaged zip64 sizes in the central directory"));
        if (startDisk != 0 && startDisk != 0xFFFF)
            return damaged(QStringLiteral("A multi-disk archive"));
        entries->append(entry);
        at = recordEnd;
    }
    // Bytes left over after `count` records are refused.
    if (at != directory.size())
        return damaged(QStringLiteral("The central directory holds more than its entry count"));

    // Each local header, in file order: of the same name, and its data clear of the next entry's.
    std::vector<qsizetype> order(size_t(entries->size()));
    // Record indexes sorted by local header offset; ties are refused in the next loop, so the
    // unstable sort does not matter.
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [entries](qsizetype a, qsizetype b) {
        return entries->at(a).localHeaderOffset < entries->at(b).localHeaderOffset;
    });
    // Records that point at one local header share its stream, whatever that header is named.
    for (size_t i = 1; i < order.size(); ++i) {
        // Two records at one header would unpack one stream twice; this is reported as Oversized
        // even when their names differ.
        if (entries->at(order[i]).localHeaderOffset == entries->at(order[i - 1]).localHeaderOffset)
            return RestoreResult(Reason::Oversized, QStringLiteral("Entries share or overlap their data: ")
                                                        + QString::fromUtf8(entries->at(order[i]).rawName));
    }
    quint64 previousEnd = 0;
    // Gaps between entries are allowed, such as a data descriptor after streamed data; only
    // overlap with the previous entry's data is refused.
    for (const qsizetype index : order) {
        ZipDirectoryEntry &entry = (*entries)[index];
        if (entry.localHeaderOffset < previousEnd)
            return RestoreResult(Reason::Oversized, QStringLiteral("Entries share or overlap their data: ")
                                                        + QString::fromUtf8(entry.rawName));
        // The fixed local header and the name the central record expects are read together.
        const QByteArray local = readAt(file, entry.localHeaderOffset, localSize + entry.rawName.size());
        if (local.size() != localSize + entry.rawName.size() || le<quint32>(local, 0) != localSignature)
            return damaged(QStringLiteral("A local header is missing for ") + QString::fromUtf8(entry.rawName));
        // Both the name length field and the name bytes must match the central name exactly.
        if (le<quint16>(local, 26) != entry.rawName.size() || local.mid(localSize) != entry.rawName)
            return damaged(QStringLiteral("A local header names another file than ") + QString::fromUtf8(entry.rawName));
        const quint16 localExtraLength = le<quint16>(local, 28);
        const QByteArray localExtra = readAt(file, entry.localHeaderOffset + quint64(local.size()), localExtraLength);
        if (localExtra.size() != localExtraLength || !localAgrees(local, localExtra, entry))
            return damaged(QStringLiteral("A local header disagrees with the central directory for ") + QString::fromUtf8(entry.rawName));
        // A header at 0 with a 9-byte name and no extra gives data at 30 + 9 + 0 = 39.
        entry.dataOffset = entry.localHeaderOffset + quint64(localSize) + le<quint16>(local, 26) + localExtraLength;
        // dataOffset is tested against the directory first, so the remaining room cannot wrap
        // before the compressed size is compared with it.
        if (entry.dataOffset > directoryOffset || entry.compressedSize > directoryOffset - entry.dataOffset)
            return damaged(QStringLiteral("Entry data runs into the central directory: ") + QString::fromUtf8(entry.rawName));
        // The next header in offset order must start at or after this entry's data end.
        previousEnd = entry.dataOffset + entry.compressedSize;
    }
    return RestoreResult();
}

} // namespace plumbrook
