#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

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
};

/** Writes the entries, in order, into a new archive with minizip. */
void writeTestZip(const QString &path, const QList<TestZipEntry> &entries);

/** Raw deflate of `data` at `level`, as zip entries hold it. */
QByteArray rawDeflate(const QByteArray &data, int level);

/** What the archive's central directory says of one entry. */
struct TestZipInfo
{
    QString name;
    unsigned long method = 0;
    unsigned long flag = 0;
    unsigned long externalAttributes = 0;
    unsigned long internalAttributes = 0;
    unsigned long extraSize = 0;
    unsigned long commentSize = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    QByteArray rawData;
    QByteArray data;
};

QList<TestZipInfo> readTestZip(const QString &path);

} // namespace plumbrook::test
