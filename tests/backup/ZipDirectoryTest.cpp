// The zip directory reader on archives the app made, changed in one field as the fuzzer
// changed them: each is refused before anything is read by the name or offsets it gives.

#include "BackupTestHome.h"

#include "backup/ZipDirectory.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace plumbrook::test {
namespace {

QByteArray backupBytes()
{
    BackupTestHome home;
    home.fill(QStringLiteral("A"));
    QFile archive(home.service()->generateBackup().value());
    return archive.open(QIODevice::ReadOnly) ? archive.readAll() : QByteArray();
}

RestoreResult readDirectory(const QByteArray &bytes, QList<ZipDirectoryEntry> *entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picked.zip"));
    BackupTestHome::writeFile(path, bytes);
    return ZipDirectory::read(path, entries);
}

TEST(ZipDirectory, refusesALocalHeaderWhoseNameLengthIsNotTheRecordsName)
{
    const QByteArray made = backupBytes();
    QList<ZipDirectoryEntry> entries;
    ASSERT_TRUE(readDirectory(made, &entries));
    ASSERT_GE(entries.size(), 3);

    // One short: the name's last byte would be read as the entry's data. One long: the data
    // would start a byte late.
    for (const int change : {-1, +1}) {
        for (const ZipDirectoryEntry &entry : std::as_const(entries)) {
            SCOPED_TRACE(entry.rawName.toStdString() + " name length " + std::to_string(change));
            QByteArray bytes = made;
            const qsizetype field = qsizetype(entry.localHeaderOffset) + 26;
            qToLittleEndian<quint16>(quint16(entry.rawName.size() + change), bytes.data() + field);
            QList<ZipDirectoryEntry> read;
            const RestoreResult result = readDirectory(bytes, &read);
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().reason, RestoreError::Reason::Damaged);
            EXPECT_TRUE(result.error().detail.contains(QLatin1String("names another file"))) << result.error().detail.toStdString();
        }
    }
}

} // namespace
} // namespace plumbrook::test
