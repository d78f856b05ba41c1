#pragma once

#include "backup/RestoreError.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace plumbrook {

/** One record of an archive's central directory, with where its data lies. */
struct ZipDirectoryEntry
{
    /** The bit of flags that marks an encrypted entry. */
    static constexpr quint16 encryptedFlag = 0x0001;

    QByteArray rawName;
    quint16 versionMadeBy = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint32 externalAttributes = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    quint64 localHeaderOffset = 0;
    /** The first byte of the entry's data, after its local header. */
    quint64 dataOffset = 0;
};

/**
 * Where each entry of a zip archive lies, read from its end records (zip64 included), its
 * central directory and each entry's local header. The zip library reads the archive but does not
 * say where an entry's bytes are; this says it, so that entries that share or overlap their data
 * can be refused. It refuses what it cannot place: a directory that is not where its end record
 * says, a count that does not match, a record or local header cut short or of another name, a
 * local header whose method, encryption, CRC or sizes are not its record's (unless they follow
 * the data in a descriptor), multi-disk archives, and data that runs into the central directory. Entries whose data share
 * bytes with another entry's are refused as oversized: that is how one stream is made to unpack
 * many times.
 */
class ZipDirectory
{
public:
    /** The entries in central directory order. */
    static RestoreResult read(const QString &archivePath, QList<ZipDirectoryEntry> *entries);
};

} // namespace plumbrook
