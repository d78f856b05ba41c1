#pragma once

#include "backup/RestoreError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace plumbrook::test {

/** One entry of a hand-made archive, with the knobs a hostile archive turns. */
struct TestZipEntry
{
    TestZipEntry(QByteArray entryName, QByteArray content, bool isStored = false, unsigned long madeBy = 0,
                 unsigned long attributes = 0, std::optional<quint64> lieAboutSize = std::nullopt)
        : name(std::move(entryName))
        , data(std::move(content))
        , stored(isStored)
        , versionMadeBy(madeBy)
        , externalAttributes(attributes)
        , declaredSize(lieAboutSize)
    {
    }

    QByteArray name;
    QByteArray data;
    /** Stored instead of deflated. */
    bool stored = false;
    /** "Made by" host and version (3 << 8 is Unix) and the external attributes. */
    unsigned long versionMadeBy = 0;
    unsigned long externalAttributes = 0;
    /** A lie about the uncompressed size (the CRC is the real data's). */
    std::optional<quint64> declaredSize;
    /** A lie about the compressed size (all the compressed data is written all the same). */
    std::optional<quint64> declaredCompressedSize;
    /** Another compression method's number (bzip2 12, LZMA 14, Deflate64 9…); the data is kept as it is. */
    std::optional<quint16> method;
    /** A CRC in the local header other than the central record's (which keeps the real one). */
    std::optional<quint32> localCrc;
    /** Bytes written after the entry's data, which no record names. */
    QByteArray padding;
    /** No data of its own: the record points at the local header of the entry with this index. */
    std::optional<int> sharesDataOf;
    /** Written inside the previous entry's (stored) data, which is then made to hold it. */
    bool insidePrevious = false;
};

/**
 * Writes the entries, in order, into a new archive, byte by byte as the zip format lays them
 * out (local headers, data, central directory, end record), so that any lie can be told.
 */
void writeTestZip(const QString &path, const QList<TestZipEntry> &entries);

/** Raw deflate of `data` at `level`, as zip entries hold it. */
QByteArray rawDeflate(const QByteArray &data, int level);

/** What the archive says of one entry, read with libzip. */
struct TestZipInfo
{
    QString name;
    unsigned long method = 0;
    bool encrypted = false;
    quint8 hostSystem = 0;
    quint32 externalAttributes = 0;
    int extraFields = 0;
    quint32 commentSize = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    QByteArray rawData;
    QByteArray data;
};

QList<TestZipInfo> readTestZip(const QString &path);

/**
 * Runs `program` in `workingDirectory`; its standard output, read through a pipe, is written to
 * `output` when given. Empty when it ran and exited with 0, else what went wrong.
 */
QString runTool(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                const QString &output = QString());

/** One way another tool zips the Documents folder of an unpacked backup again. */
struct RezipTool
{
    const char *what;
    QString program;
    QStringList arguments;
    /** Written to a pipe: the tool cannot seek back, so sizes and CRCs follow each entry's data. */
    bool streamed = false;
    /** Why a restore refuses what it writes; none when a restore takes it. */
    std::optional<RestoreError::Reason> refused;
};

/**
 * Info-ZIP, Python's zipfile and 7-Zip: deflated, stored, zip64 and streamed, which a restore
 * takes, and bzip2, LZMA, Deflate64 and a password, which it refuses.
 */
std::vector<RezipTool> rezipTools();

/** Zips `unpacked`/Documents into `archive` with `tool`. Empty on success, else why not. */
QString rezip(const RezipTool &tool, const QString &unpacked, const QString &archive);

} // namespace plumbrook::test
