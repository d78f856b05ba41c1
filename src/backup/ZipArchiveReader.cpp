/*
 * Checks an untrusted zip archive's directory before anything is written, then extracts it.
 * inspect() takes the raw records from ZipDirectory::read(), decodes each name as strict UTF-8 and
 * drops a folder's trailing slash. It runs nameProblem(), entryProblem() and the size, duplicate
 * and file-versus-folder checks, and fills `entries` with one ZipEntry per record in directory
 * order. Only after the libzip engine confirms that it reads the same directory are the inflation
 * ratio and the free space checked. extract() takes that list, makes each target folder once and
 * leaves reading, inflating and checking to the engine.
 */
#include "backup/ZipArchiveReader.h"

#include "backup/ZipDirectory.h"
#include "backup/ZipEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace plumbrook {

namespace {

using Reason = RestoreError::Reason;

// Host systems, from the high byte of versionMadeBy, for which the upper 16 bits of
// externalAttributes hold Unix mode bits.
constexpr quint16 hostUnix = 3;
constexpr quint16 hostDarwin = 19;
// The mask keeps only the file-type bits of the mode: attributes 0x81A40000 give mode 0100644,
// whose type is 0100000, a regular file.
constexpr quint32 fileTypeMask = 0170000;
constexpr quint32 regularFile = 0100000;
constexpr quint32 directory = 0040000;
constexpr quint16 storedMethod = 0;
constexpr quint16 deflatedMethod = 8;

// The longest name of one file or folder that Linux file systems take, in bytes.
constexpr qsizetype maxNameBytes = 255;

/** Why the entry cannot be restored as it is, whatever its name. */
RestoreResult entryProblem(const ZipDirectoryEntry &entry, const QString &name)
{
    // Encryption is tested first, so an encrypted entry reports Encrypted even when its method is
    // also unsupported.
    if (entry.flags & ZipDirectoryEntry::encryptedFlag)
        return RestoreResult(Reason::Encrypted, QStringLiteral("Refused entry: encrypted entry ") + name);
    if (entry.method != storedMethod && entry.method != deflatedMethod)
        return RestoreResult(Reason::UnsupportedMethod, QStringLiteral("Refused entry: compression method %1 in ").arg(entry.method) + name);
    // Entries from other hosts carry no mode bits in this form, so they skip the type test.
    const quint16 host = entry.versionMadeBy >> 8;
    if (host == hostUnix || host == hostDarwin) {
        // A type of 0 means the archiver set no mode, and the entry is taken like a regular file.
        const quint32 type = (entry.externalAttributes >> 16) & fileTypeMask;
        if (type != 0 && type != regularFile && type != directory)
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("Refused entry: a link or special file: ") + name);
    }
    // The limit counts UTF-8 bytes, not characters: a component of 100 three-byte characters is
    // 300 bytes and is refused.
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.toUtf8().size() > maxNameBytes)
            return RestoreResult(Reason::LongNames, QStringLiteral("Refused entry: a name longer than %1 bytes in ").arg(maxNameBytes) + name);
    }
    return RestoreResult();
}

} // namespace

// The tests run in order and the first one that fails gives the message; the caller has already
// chopped one trailing slash from a folder name.
QString ZipArchiveReader::nameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("an empty name");
    // A second character ':' is taken as a drive-letter path, so "C:/x" and "a:b" are both
    // refused.
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return QStringLiteral("an absolute path: ") + name;
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("a backslash in ") + name;
    // C0 control characters and DEL; the message leaves the name out because the name would carry
    // the character.
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("a control character in a name");
    }
    // "a/../b" splits into "a", "..", "b" and is refused; "a//b", or a folder "a//" that still
    // ends in "/" after one slash is chopped, gives an empty component.
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("a relative or empty component in ") + name;
    }
    return QString();
}

// `entries` is cleared first and then filled as records pass, so it holds the full list only when
// the result is success.
RestoreResult ZipArchiveReader::inspect(const QString &archivePath, qint64 freeBytes, QList<ZipEntry> *entries)
{
    entries->clear();
    QList<ZipDirectoryEntry> directory;
    if (RestoreResult read = ZipDirectory::read(archivePath, &directory); !read)
        return read;
    if (directory.isEmpty())
        return RestoreResult(Reason::NotABackup, QStringLiteral("The archive has no entries"));

    QSet<QString> names;
    QSet<QString> files;
    QSet<QString> folders;
    quint64 totalSize = 0;
    quint64 totalCompressed = 0;
    entries->reserve(directory.size());
    for (qsizetype i = 0; i < directory.size(); ++i) {
        const ZipDirectoryEntry &record = directory.at(i);
        // A new decoder for each name keeps one name's decoding state from carrying into the next.
        // An embedded NUL decodes without error, hence its own test.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString name = decoder(record.rawName);
        if (decoder.hasError() || record.rawName.contains('\0'))
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("An entry name is not UTF-8"));

        ZipEntry entry;
        // Folder names lose their slash here, so "docs/" and "docs" fall on the same name in the
        // duplicate test below.
        entry.isFolder = name.endsWith(QLatin1Char('/'));
        if (entry.isFolder)
            name.chop(1);
        if (const QString problem = nameProblem(name); !problem.isEmpty())
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("Refused entry: ") + problem);
        if (RestoreResult problem = entryProblem(record, name); !problem)
            return problem;
        // Stored data is not compressed, so its two sizes must be equal.
        if (record.method == storedMethod && record.compressedSize != record.uncompressedSize)
            return RestoreResult(Reason::Damaged, QStringLiteral("Inconsistent sizes in ") + name);
        if (entry.isFolder && record.uncompressedSize != 0)
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("Refused entry: a folder with content: ") + name);
        if (names.contains(name))
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("Refused entry: a duplicate name: ") + name);
        names.insert(name);
        (entry.isFolder ? folders : files).insert(name);
        // Walks the slashes from the right to record each parent folder the name implies:
        // "a/b/c.txt" adds "a/b", then "a".
        for (qsizetype slash = name.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = name.lastIndexOf(QLatin1Char('/'), slash - 1))
            folders.insert(name.left(slash));

        entry.name = name;
        entry.method = record.method;
        entry.crc = record.crc;
        entry.compressedSize = record.compressedSize;
        entry.uncompressedSize = record.uncompressedSize;
        // The position in the central directory, which is the order ZipDirectory read the records
        // in.
        entry.index = quint64(i);
        totalSize += record.uncompressedSize;
        totalCompressed += record.compressedSize;
        entries->append(entry);
    }
    // Run after the loop because the conflicting folder may be implied only by a later entry: file
    // "a" listed before "a/b.txt".
    for (const QString &file : std::as_const(files)) {
        if (folders.contains(file))
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("Refused entry: both a file and a folder: ") + file);
    }
    // What is read later is read through libzip: it must see the same entries.
    ZipEngine *engine = ZipEngine::load();
    // Without the engine, nothing is compared or extracted.
    if (!engine)
        return RestoreResult(Reason::Failed, ZipEngine::unavailable());
    // After this the ratio test: up to ratioFloor any ratio passes; 2 GiB inflated from 1 MiB is
    // 2048:1 and is refused.
    if (RestoreResult agreed = engine->checkDirectory(archivePath, directory); !agreed)
        return agreed;
    // Entries never share data (ZipDirectory), and extract() holds each to its compressed size,
    // so these are the bytes that will be read.
    if (totalSize > ratioFloor && double(totalSize) > double(totalCompressed) * maxRatio)
        return RestoreResult(Reason::Oversized, QStringLiteral("The archive inflates beyond 1000:1 (%1 bytes from %2)")
                                                    .arg(totalSize)
                                                    .arg(totalCompressed));
    // A negative freeBytes skips the test. Otherwise 5 GiB of content with 4 GiB free is refused.
    if (freeBytes >= 0 && totalSize > quint64(freeBytes))
        return RestoreResult(Reason::NoSpace, QStringLiteral("The archive does not fit in the free space (%1 bytes, %2 free)")
                                                  .arg(totalSize)
                                                  .arg(freeBytes));
    return RestoreResult();
}

// The targets are computed once, in the order of `entries`, so the engine can pair them by
// position. An empty target is checked but not written, and it makes no folder.
RestoreResult ZipArchiveReader::extract(const QString &archivePath, const QList<ZipEntry> &entries,
                                        const std::function<QString(const ZipEntry &)> &target, int threads,
                                        const WorkerHook &hook)
{
    ZipEngine *engine = ZipEngine::load();
    if (!engine)
        return RestoreResult(Reason::Failed, ZipEngine::unavailable());
    QStringList targets;
    targets.reserve(entries.size());
    QSet<QString> folders;
    for (const ZipEntry &entry : entries) {
        const QString path = target(entry);
        targets.append(path);
        if (path.isEmpty())
            continue;
        // A folder entry's path is the folder itself; a file needs its parent. The set spares
        // repeated mkpath() calls for files in one folder.
        const QString folder = entry.isFolder ? path : QFileInfo(path).path();
        if (folders.contains(folder))
            continue;
        // mkpath() also succeeds for a folder that already exists. A failure here comes before the
        // engine has written any entry.
        if (!QDir().mkpath(folder))
            return RestoreResult(Reason::Failed, QStringLiteral("Cannot create ") + folder);
        folders.insert(folder);
    }
    // The engine reads each entry's compressed bytes, inflates them and holds them to the declared
    // sizes and CRC.
    return engine->extract(archivePath, entries, targets, threads, hook);
}

} // namespace plumbrook
