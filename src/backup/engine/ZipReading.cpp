/*
 * Checks and unpacks an archive's entries for a restore, with libzip for the records and zlib for
 * the data. checkDirectory opens the archive once and holds libzip's count, names, sizes, CRCs and
 * methods to the directory that ZipDirectory read. extract shares the entries out among a pool of
 * workers, each with its own libzip handle and inflater, pulling the next index from a shared
 * counter. readEntry takes each entry's compressed bytes raw and inflates them itself, checking
 * the compressed length, the stream's end, the size and the CRC, while one WriteBudget caps the
 * total output of all workers. The first failure stops the other workers before their next entry.
 */
#include "ZipEnginePlugin.h"

#include <QFile>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent>

#include <zip.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <exception>

namespace plumbrook {

namespace {

using Reason = RestoreError::Reason;

// Size of each read from libzip and of each inflate output buffer, so a worker holds two 256 KiB
// buffers however large the entry.
constexpr qsizetype chunkSize = 256 * 1024;

/** One libzip handle on the archive, discarded when it goes. */
class Archive
{
public:
    Archive(const QString &path, int flags)
    {
        int error = 0;
        // Always read-only; `flags` can only add to that, and both callers here pass 0.
        m_handle = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | flags, &error);
        if (!m_handle) {
            // zip_open gives only a code on failure; it is turned into libzip's text so the
            // caller's message says why.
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

/** libzip's reading of entry `index` agrees with the directory's. */
bool agrees(zip_t *archive, zip_uint64_t index, const ZipDirectoryEntry &entry)
{
    // ZIP_FL_ENC_RAW gives the name's bytes as stored, without converting them, so they can be
    // compared byte for byte with rawName.
    const char *name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    if (!name || zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0)
        return false;
    // A field libzip did not fill in counts as a mismatch instead of being compared as zero.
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
        // Negative window bits select a raw deflate stream with no zlib header or trailer, which
        // is how zip stores deflated data; if this fails, every reset() fails and so does each
        // deflated entry.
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
        // compare_exchange_weak reloads `left` when another worker got in first, and the loop
        // checks the request against the new amount, so the total taken never exceeds the start.
        // Example: 10 left, two workers asking 6 each; one leaves 4, the other sees 6 > 4 and
        // fails.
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

/** A write that failed; for want of room (Qt's resource error) it is said so. */
RestoreResult writeFailed(const QFile &out)
{
    return RestoreResult(out.error() == QFileDevice::ResourceError ? Reason::NoSpace : Reason::Failed,
                         QStringLiteral("Cannot write ") + out.fileName() + QStringLiteral(": ") + out.errorString());
}

/**
 * Reads one entry's compressed bytes and inflates them into `out` (when open): the stream must
 * end exactly with its last compressed byte, give exactly the declared size and match the CRC.
 */
RestoreResult readEntry(zip_t *archive, const ZipEntry &entry, Inflater &inflater, WriteBudget &budget, QFile *out)
{
    // ZIP_FL_COMPRESSED makes libzip hand over the bytes as stored, without decompressing, so this
    // function counts the compressed bytes and inflates them itself.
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
    // A stored entry has no end marker, so it counts as ended from the start; a deflated one only
    // once zlib reports Z_STREAM_END.
    bool ended = !deflated;
    RestoreResult result;

    // Takes `bytes` of inflated data: within the entry's size and the budget, into the file.
    auto take = [&](const char *bytes, quint64 size) -> RestoreResult {
        if (size == 0)
            return RestoreResult();
        produced += size;
        // Checked as bytes arrive, so an entry that inflates far past its declared size fails
        // before writing more than one buffer beyond it.
        if (produced > entry.uncompressedSize)
            return RestoreResult(Reason::Damaged, QStringLiteral("Entry larger than declared: ") + entry.name);
        if (!budget.take(size))
            return RestoreResult(Reason::Oversized, QStringLiteral("More data than the archive declares"));
        // The CRC is taken over the output for both methods, so stored and deflated entries are
        // held to the record's CRC alike.
        crc = crc32_z(crc, reinterpret_cast<const Bytef *>(bytes), z_size_t(size));
        if (out && out->write(bytes, qint64(size)) != qint64(size))
            return writeFailed(*out);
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
        // Compressed bytes still arriving after the deflate stream ended mean the record's
        // compressed size covers more than the stream.
        if (ended) {
            result = RestoreResult(Reason::Damaged, QStringLiteral("Data after the end of ") + entry.name);
            break;
        }
        stream.next_in = reinterpret_cast<Bytef *>(input.data());
        stream.avail_in = uInt(read);
        // Inflates this chunk one output buffer at a time until zlib has used all of it or can
        // make no more progress.
        while (result) {
            stream.next_out = reinterpret_cast<Bytef *>(output.data());
            stream.avail_out = uInt(output.size());
            const int rc = inflate(&stream, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                result = RestoreResult(Reason::Damaged, QStringLiteral("Damaged data in ") + entry.name);
                break;
            }
            // Bytes produced are the buffer size less what zlib left free: with a 256 KiB buffer
            // and 100 KiB still free, 156 KiB are taken.
            result = take(output.constData(), quint64(output.size()) - stream.avail_out);
            if (rc == Z_STREAM_END) {
                ended = true;
                // Input left over after the end marker within this same chunk is extra data, just
                // as a later chunk would be.
                if (stream.avail_in > 0)
                    result = RestoreResult(Reason::Damaged, QStringLiteral("Data after the end of ") + entry.name);
                break;
            }
            // Z_BUF_ERROR means zlib needs more input; all input used with room left in the buffer
            // means nothing is pending. A full buffer may leave output pending, so the loop
            // inflates again.
            if (rc == Z_BUF_ERROR || (stream.avail_in == 0 && stream.avail_out > 0))
                break;
        }
    }
    zip_fclose(file);
    if (!result)
        return result;
    // These run only after the whole entry is read, in this order, so a stream that never ended is
    // reported as truncated before its sizes or CRC are compared.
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

RestoreResult ZipEnginePlugin::checkDirectory(const QString &archivePath, const QList<ZipDirectoryEntry> &directory)
{
    // Not ZIP_CHECKCONS: it refuses valid streamed and zip64 entries of other writers, and
    // ZipDirectory has held every local header to its record already.
    Archive archive(archivePath, 0);
    if (!archive.handle())
        return RestoreResult(Reason::Damaged, QStringLiteral("Not a readable zip archive: ") + archive.error());
    // The counts must match so that entries can be paired by index, libzip's i against the
    // directory's i.
    if (zip_get_num_entries(archive.handle(), 0) != zip_int64_t(directory.size()))
        return RestoreResult(Reason::Damaged, QStringLiteral("Damaged central directory"));
    for (qsizetype i = 0; i < directory.size(); ++i) {
        if (!agrees(archive.handle(), zip_uint64_t(i), directory.at(i)))
            return RestoreResult(Reason::Damaged, QStringLiteral("Damaged central directory"));
    }
    return RestoreResult();
}

RestoreResult ZipEnginePlugin::extract(const QString &archivePath, const QList<ZipEntry> &entries,
                                       const QStringList &targets, int threads, const ZipArchiveReader::WorkerHook &hook)
{
    // The budget is the sum of every entry's declared size, folders included.
    quint64 declared = 0;
    for (const ZipEntry &entry : entries)
        declared += entry.uncompressedSize;

    WriteBudget budget(declared);
    // Shared cursor: each worker claims the next unclaimed index, so entries are spread as workers
    // free up, not split into fixed shares.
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
    auto work = [&] {
        // Each worker opens its own handle and inflater, so no libzip or zlib state is used by two
        // threads.
        Archive archive(archivePath, 0);
        Inflater inflater;
        if (!archive.handle()) {
            fail(RestoreResult(Reason::Damaged, QStringLiteral("Not a readable zip archive: ") + archive.error()));
            return;
        }
        // `failed` is read before each entry, so after one failure the other workers stop at their
        // next entry; an entry already being read runs to its end.
        for (qsizetype i = next++; i < entries.size() && !failed; i = next++) {
            const ZipEntry &entry = entries.at(i);
            if (entry.isFolder)
                continue;
            if (hook)
                hook(entry.name);
            RestoreResult result;
            // An empty target means the entry is only read and checked; targets must hold an
            // element for each entry.
            if (targets.at(i).isEmpty()) {
                result = readEntry(archive.handle(), entry, inflater, budget, nullptr);
            } else {
                QFile out(targets.at(i));
                // NewOnly fails when the file already exists, so extraction never writes into an
                // existing file.
                if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    result = RestoreResult(Reason::Failed, QStringLiteral("Cannot write ") + targets.at(i) + QStringLiteral(": ") + out.errorString());
                else
                    result = readEntry(archive.handle(), entry, inflater, budget, &out);
                // Flushing before the QFile closes reports a write error still held in its buffer
                // here instead of losing it.
                if (result && !out.flush())
                    result = writeFailed(out);
            }
            if (!result) {
                fail(result);
                return;
            }
        }
    };
    // What a worker throws would end in a future nobody reads, the entries after it unwritten.
    auto worker = [&] {
        try {
            work();
        } catch (const std::exception &error) {
            fail(RestoreResult(Reason::Failed, QStringLiteral("The extraction stopped: ") + QString::fromLocal8Bit(error.what())));
        } catch (...) {
            fail(RestoreResult(Reason::Failed, QStringLiteral("The extraction stopped")));
        }
    };

    QThreadPool pool;
    // At most one worker per entry and at least one: threads 0 on 8 cores with 3 entries gives 3;
    // with no entries, 1, which finds nothing to do.
    const int count = std::max(1, std::min<int>(threads > 0 ? threads : QThread::idealThreadCount(), int(entries.size())));
    pool.setMaxThreadCount(count);
    QList<QFuture<void>> running;
    for (int i = 0; i < count; ++i)
        running.append(QtConcurrent::run(&pool, worker));
    // Waiting for this local pool keeps the locals that the workers capture by reference alive
    // until every worker has returned.
    pool.waitForDone();
    if (failed)
        return firstError;
    return RestoreResult();
}

} // namespace plumbrook
