#include "backup/ZipArchiveReader.h"

#include "backup/ZipDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent>

#include <zip.h>
#include <zlib.h>

#include <atomic>
#include <cstring>

namespace plumbrook {

namespace {

using Reason = RestoreError::Reason;

constexpr quint16 hostUnix = 3;
constexpr quint16 hostDarwin = 19;
constexpr quint32 fileTypeMask = 0170000;
constexpr quint32 regularFile = 0100000;
constexpr quint32 directory = 0040000;
constexpr quint16 encryptedFlag = 1;
constexpr qsizetype chunkSize = 256 * 1024;

/** One libzip handle on the archive, discarded when it goes. */
class Archive
{
public:
    Archive(const QString &path, int flags)
    {
        int error = 0;
        m_handle = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | flags, &error);
        if (!m_handle) {
            zip_error_t details;
            zip_error_init_with_code(&details, error);
            m_error = QString::fromUtf8(zip_error_strerror(&details));
            zip_error_fini(&details);
        }
    }
    ~Archive()
    {
        if (m_handle)
            zip_discard(m_handle);
    }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    zip_t *handle() const { return m_handle; }
    const QString &error() const { return m_error; }

private:
    zip_t *m_handle = nullptr;
    QString m_error;
};

QString entryProblem(const ZipDirectoryEntry &entry, const QString &name)
{
    if (entry.flags & encryptedFlag)
        return QStringLiteral("encrypted entry ") + name;
    if (entry.method != ZIP_CM_STORE && entry.method != ZIP_CM_DEFLATE)
        return QStringLiteral("unknown compression in ") + name;
    const quint16 host = entry.versionMadeBy >> 8;
    if (host == hostUnix || host == hostDarwin) {
        const quint32 type = (entry.externalAttributes >> 16) & fileTypeMask;
        if (type != 0 && type != regularFile && type != directory)
            return QStringLiteral("a link or special file: ") + name;
    }
    return QString();
}

/** libzip's reading of entry `index` agrees with the directory's. */
bool agrees(zip_t *archive, zip_uint64_t index, const ZipDirectoryEntry &entry)
{
    const char *name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    if (!name || zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0)
        return false;
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    return (stat.valid & needed) == needed && QByteArray(name) == entry.rawName && stat.size == entry.uncompressedSize
           && stat.comp_size == entry.compressedSize && stat.crc == entry.crc && stat.comp_method == entry.method;
}

/** One worker's inflater and buffers, reset for each entry. */
class Inflater
{
public:
    Inflater()
        : input(chunkSize, Qt::Uninitialized)
        , output(chunkSize, Qt::Uninitialized)
    {
        m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
    }
    ~Inflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    z_stream &stream() { return m_stream; }
    bool reset() { return m_ready && inflateReset(&m_stream) == Z_OK; }

    QByteArray input;
    QByteArray output;

private:
    z_stream m_stream{};
    bool m_ready = false;
};

/** What the entries may write in all; any more fails the extraction. */
class WriteBudget
{
public:
    explicit WriteBudget(quint64 bytes)
        : m_left(bytes)
    {
    }

    bool take(quint64 bytes)
    {
        quint64 left = m_left.load();
        do {
            if (bytes > left)
                return false;
        } while (!m_left.compare_exchange_weak(left, left - bytes));
        return true;
    }

private:
    std::atomic<quint64> m_left;
};

/**
 * Reads one entry's compressed bytes and inflates them into `out` (when open): the stream must
 * end exactly with its last compressed byte, give exactly the declared size and match the CRC.
 */
RestoreResult readEntry(zip_t *archive, const ZipEntry &entry, Inflater &inflater, WriteBudget &budget, QFile *out)
{
    zip_file_t *file = zip_fopen_index(archive, entry.index, ZIP_FL_COMPRESSED);
    if (!file)
        return RestoreResult(Reason::Damaged, QStringLiteral("Cannot read ") + entry.name);
    const bool deflated = entry.method == ZIP_CM_DEFLATE;
    if (deflated && !inflater.reset()) {
        zip_fclose(file);
        return RestoreResult(Reason::Failed, QStringLiteral("Cannot start inflating"));
    }
    z_stream &stream = inflater.stream();
    QByteArray &input = inflater.input;
    QByteArray &output = inflater.output;
    quint64 consumed = 0;
    quint64 produced = 0;
    uLong crc = crc32_z(0, nullptr, 0);
    bool ended = !deflated;
    RestoreResult result;

    // Takes `bytes` of inflated data: within the entry's size and the budget, into the file.
    auto take = [&](const char *bytes, quint64 size) -> RestoreResult {
        if (size == 0)
            return RestoreResult();
        produced += size;
        if (produced > entry.uncompressedSize)
            return RestoreResult(Reason::Damaged, QStringLiteral("Entry larger than declared: ") + entry.name);
        if (!budget.take(size))
            return RestoreResult(Reason::Oversized, QStringLiteral("More data than the archive declares"));
        crc = crc32_z(crc, reinterpret_cast<const Bytef *>(bytes), z_size_t(size));
        if (out && out->write(bytes, qint64(size)) != qint64(size))
            return RestoreResult(Reason::Failed, QStringLiteral("Cannot write ") + out->fileName() + QStringLiteral(": ") + out->errorString());
        return RestoreResult();
    };

    while (result) {
        const zip_int64_t read = zip_fread(file, input.data(), zip_uint64_t(input.size()));
        if (read < 0) {
            // libzip checks the CRC of a stored entry itself.
            const bool crc = zip_error_code_zip(zip_file_get_error(file)) == ZIP_ER_CRC;
            result = RestoreResult(Reason::Damaged, (crc ? QStringLiteral("CRC error in ") : QStringLiteral("Damaged or truncated entry "))
                                                        + entry.name);
            break;
        }
        if (read == 0)
            break;
        consumed += quint64(read);
        if (!deflated) {
            result = take(input.constData(), quint64(read));
            continue;
        }
        if (ended) {
            result = RestoreResult(Reason::Damaged, QStringLiteral("Data after the end of ") + entry.name);
            break;
        }
        stream.next_in = reinterpret_cast<Bytef *>(input.data());
        stream.avail_in = uInt(read);
        while (result) {
            stream.next_out = reinterpret_cast<Bytef *>(output.data());
            stream.avail_out = uInt(output.size());
            const int rc = inflate(&stream, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                result = RestoreResult(Reason::Damaged, QStringLiteral("Damaged data in ") + entry.name);
                break;
            }
            result = take(output.constData(), quint64(output.size()) - stream.avail_out);
            if (rc == Z_STREAM_END) {
                ended = true;
                if (stream.avail_in > 0)
                    result = RestoreResult(Reason::Damaged, QStringLiteral("Data after the end of ") + entry.name);
                break;
            }
            if (rc == Z_BUF_ERROR || (stream.avail_in == 0 && stream.avail_out > 0))
                break;
        }
    }
    zip_fclose(file);
    if (!result)
        return result;
    if (!ended)
        return RestoreResult(Reason::Damaged, QStringLiteral("Truncated entry ") + entry.name);
    if (consumed != entry.compressedSize)
        return RestoreResult(Reason::Damaged, QStringLiteral("Compressed size does not match the data of ") + entry.name);
    if (produced != entry.uncompressedSize)
        return RestoreResult(Reason::Damaged, QStringLiteral("Truncated entry ") + entry.name);
    if (crc != entry.crc)
        return RestoreResult(Reason::Damaged, QStringLiteral("CRC error in ") + entry.name);
    return RestoreResult();
}

} // namespace

QString ZipArchiveReader::nameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("an empty name");
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return QStringLiteral("an absolute path: ") + name;
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("a backslash in ") + name;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("a control character in a name");
    }
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("a relative or empty component in ") + name;
    }
    return QString();
}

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
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString name = decoder(record.rawName);
        if (decoder.hasError() || record.rawName.contains('\0'))
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("An entry name is not UTF-8"));

        ZipEntry entry;
        entry.isFolder = name.endsWith(QLatin1Char('/'));
        if (entry.isFolder)
            name.chop(1);
        if (const QString problem = nameProblem(name); !problem.isEmpty())
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("Refused entry: ") + problem);
        if (const QString problem = entryProblem(record, name); !problem.isEmpty())
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("Refused entry: ") + problem);
        if (record.method == ZIP_CM_STORE && record.compressedSize != record.uncompressedSize)
            return RestoreResult(Reason::Damaged, QStringLiteral("Inconsistent sizes in ") + name);
        if (entry.isFolder && record.uncompressedSize != 0)
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("Refused entry: a folder with content: ") + name);
        if (names.contains(name))
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("Refused entry: a duplicate name: ") + name);
        names.insert(name);
        (entry.isFolder ? folders : files).insert(name);
        for (qsizetype slash = name.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = name.lastIndexOf(QLatin1Char('/'), slash - 1))
            folders.insert(name.left(slash));

        entry.name = name;
        entry.method = record.method;
        entry.crc = record.crc;
        entry.compressedSize = record.compressedSize;
        entry.uncompressedSize = record.uncompressedSize;
        entry.index = quint64(i);
        totalSize += record.uncompressedSize;
        totalCompressed += record.compressedSize;
        entries->append(entry);
    }
    for (const QString &file : std::as_const(files)) {
        if (folders.contains(file))
            return RestoreResult(Reason::UnsafeContent, QStringLiteral("Refused entry: both a file and a folder: ") + file);
    }
    // What is read later is read through libzip: it must see the same entries.
    Archive archive(archivePath, ZIP_CHECKCONS);
    if (!archive.handle())
        return RestoreResult(Reason::Damaged, QStringLiteral("Not a readable zip archive: ") + archive.error());
    if (zip_get_num_entries(archive.handle(), 0) != zip_int64_t(directory.size()))
        return RestoreResult(Reason::Damaged, QStringLiteral("Damaged central directory"));
    for (qsizetype i = 0; i < directory.size(); ++i) {
        if (!agrees(archive.handle(), zip_uint64_t(i), directory.at(i)))
            return RestoreResult(Reason::Damaged, QStringLiteral("Damaged central directory"));
    }
    // Entries never share data (ZipDirectory), and extract() holds each to its compressed size,
    // so these are the bytes that will be read.
    if (totalSize > ratioFloor && double(totalSize) > double(totalCompressed) * maxRatio)
        return RestoreResult(Reason::Oversized, QStringLiteral("The archive inflates beyond 1000:1 (%1 bytes from %2)")
                                                    .arg(totalSize)
                                                    .arg(totalCompressed));
    if (freeBytes >= 0 && totalSize > quint64(freeBytes))
        return RestoreResult(Reason::NoSpace, QStringLiteral("The archive does not fit in the free space (%1 bytes, %2 free)")
                                                  .arg(totalSize)
                                                  .arg(freeBytes));
    return RestoreResult();
}

RestoreResult ZipArchiveReader::extract(const QString &archivePath, const QList<ZipEntry> &entries,
                                        const std::function<QString(const ZipEntry &)> &target, int threads)
{
    QStringList targets;
    targets.reserve(entries.size());
    quint64 declared = 0;
    QSet<QString> folders;
    for (const ZipEntry &entry : entries) {
        const QString path = target(entry);
        targets.append(path);
        declared += entry.uncompressedSize;
        if (path.isEmpty())
            continue;
        const QString folder = entry.isFolder ? path : QFileInfo(path).path();
        if (folders.contains(folder))
            continue;
        if (!QDir().mkpath(folder))
            return RestoreResult(Reason::Failed, QStringLiteral("Cannot create ") + folder);
        folders.insert(folder);
    }

    WriteBudget budget(declared);
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    QMutex errorLock;
    RestoreResult firstError;
    auto fail = [&](const RestoreResult &error) {
        QMutexLocker locker(&errorLock);
        // The first failure is the one reported.
        if (firstError)
            firstError = error;
        failed = true;
    };
    auto worker = [&] {
        Archive archive(archivePath, 0);
        Inflater inflater;
        if (!archive.handle()) {
            fail(RestoreResult(Reason::Damaged, QStringLiteral("Not a readable zip archive: ") + archive.error()));
            return;
        }
        for (qsizetype i = next++; i < entries.size() && !failed; i = next++) {
            const ZipEntry &entry = entries.at(i);
            if (entry.isFolder)
                continue;
            RestoreResult result;
            if (targets.at(i).isEmpty()) {
                result = readEntry(archive.handle(), entry, inflater, budget, nullptr);
            } else {
                QFile out(targets.at(i));
                if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    result = RestoreResult(Reason::Failed, QStringLiteral("Cannot write ") + targets.at(i) + QStringLiteral(": ") + out.errorString());
                else
                    result = readEntry(archive.handle(), entry, inflater, budget, &out);
                if (result && !out.flush())
                    result = RestoreResult(Reason::Failed, QStringLiteral("Cannot write ") + targets.at(i));
            }
            if (!result) {
                fail(result);
                return;
            }
        }
    };

    QThreadPool pool;
    const int count = std::max(1, std::min<int>(threads > 0 ? threads : QThread::idealThreadCount(), int(entries.size())));
    pool.setMaxThreadCount(count);
    QList<QFuture<void>> running;
    for (int i = 0; i < count; ++i)
        running.append(QtConcurrent::run(&pool, worker));
    pool.waitForDone();
    if (failed)
        return firstError;
    return RestoreResult();
}

} // namespace plumbrook
