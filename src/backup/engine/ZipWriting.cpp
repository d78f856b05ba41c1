#include "ZipEnginePlugin.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

namespace plumbrook {

namespace {

// Files up to this size are read whole and deflated on a worker; larger ones stream.
constexpr qint64 wholeFileLimit = 64 * 1024 * 1024;
constexpr int defaultLevel = 6; // zlib's Z_DEFAULT_COMPRESSION
constexpr int defaultMemLevel = 8;

struct Deflated
{
    QString error;
    /** The file itself could not be read (rather than deflated). */
    bool unreadable = false;
    QByteArray data;
    uLong crc = 0;
    qint64 size = 0;
};

/** One deflate state per worker thread, reset for each file: setting one up costs more than a small file's deflate. */
class ThreadDeflater
{
public:
    ThreadDeflater()
    {
        m_ready = deflateInit2(&m_stream, defaultLevel, Z_DEFLATED, -MAX_WBITS, defaultMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~ThreadDeflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    ThreadDeflater(const ThreadDeflater &) = delete;
    ThreadDeflater &operator=(const ThreadDeflater &) = delete;

    z_stream *stream() { return m_ready && deflateReset(&m_stream) == Z_OK ? &m_stream : nullptr; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

Deflated deflateFile(const QString &path)
{
    Deflated result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Could not read ") + path + QStringLiteral(": ") + file.errorString();
        result.unreadable = true;
        return result;
    }
    const QByteArray raw = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("Could not read ") + path + QStringLiteral(": ") + file.errorString();
        result.unreadable = true;
        return result;
    }
    result.size = raw.size();
    result.crc = crc32_z(0, reinterpret_cast<const Bytef *>(raw.constData()), z_size_t(raw.size()));

    thread_local ThreadDeflater deflater;
    z_stream *stream = deflater.stream();
    if (!stream) {
        result.error = QStringLiteral("Could not start deflate");
        return result;
    }
    result.data.resize(qsizetype(deflateBound(stream, uLong(raw.size()))));
    stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    stream->avail_in = uInt(raw.size());
    stream->next_out = reinterpret_cast<Bytef *>(result.data.data());
    stream->avail_out = uInt(result.data.size());
    const int rc = deflate(stream, Z_FINISH);
    result.data.resize(qsizetype(stream->total_out));
    if (rc != Z_STREAM_END)
        result.error = QStringLiteral("Could not deflate ") + path;
    return result;
}

/** A worker's deflate: what it throws becomes the file's error, so it never reaches libzip's C frames. */
Deflated deflateOnWorker(const QString &path, const ZipArchiveWriter::WorkerHook &hook)
{
    try {
        if (hook)
            hook(path);
        return deflateFile(path);
    } catch (const std::exception &error) {
        Deflated failed;
        failed.error = QStringLiteral("Could not deflate ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(error.what());
        return failed;
    } catch (...) {
        Deflated failed;
        failed.error = QStringLiteral("Could not deflate ") + path;
        return failed;
    }
}

/** DOS date and time in local time; DOS times start in 1980. */
std::pair<zip_uint16_t, zip_uint16_t> dosTime(const QDateTime &modified)
{
    QDateTime local = modified.isValid() ? modified.toLocalTime() : QDateTime::currentDateTime();
    if (local.date().year() < 1980)
        local = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    if (local.date().year() > 2107)
        local = QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58));
    const QTime time = local.time();
    const QDate date = local.date();
    return {zip_uint16_t((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2)),
            zip_uint16_t(((date.year() - 1980) << 9) | (date.month() << 5) | date.day())};
}

struct Item
{
    QString path;
    QByteArray entryName;
    qint64 size = 0;
    QDateTime modified;
    bool streamed = false;
};

/**
 * Deflates the archive's files ahead of libzip on a pool, a few at a time, in the order libzip
 * asks for them (its index order, while it closes the archive), and reports progress as each
 * entry is done. Called only from the thread that closes the archive.
 */
class DeflatePipeline
{
public:
    DeflatePipeline(std::vector<Item> items, int threads, ZipArchiveWriter::Progress progress, ZipArchiveWriter::WorkerHook hook)
        : m_items(std::move(items))
        , m_futures(m_items.size())
        , m_progress(std::move(progress))
        , m_hook(std::move(hook))
    {
        m_pool.setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
        m_window = size_t(m_pool.maxThreadCount()) * 2;
        for (const Item &item : m_items)
            m_totalBytes += item.size;
    }
    ~DeflatePipeline() { m_pool.waitForDone(); }

    const Item &item(size_t index) const { return m_items[index]; }
    size_t size() const { return m_items.size(); }

    /** The deflated file, once its worker is done; later files are started meanwhile. */
    Deflated take(size_t index)
    {
        for (; m_next < m_items.size() && m_next < index + m_window; ++m_next) {
            if (!m_items[m_next].streamed)
                m_futures[m_next] = QtConcurrent::run(&m_pool, deflateOnWorker, m_items[m_next].path, m_hook);
        }
        std::optional<QFuture<Deflated>> future = std::exchange(m_futures[index], std::nullopt);
        if (!future)
            return deflateOnWorker(m_items[index].path, m_hook);
        return future->result();
    }

    void finished(size_t index)
    {
        m_doneBytes += m_items[index].size;
        const double share = m_totalBytes > 0 ? double(m_doneBytes) / double(m_totalBytes) : 1.0;
        if (m_progress && share != 1.0)
            m_progress(share);
    }

    /** The first failure a source met, in words (libzip's own says less), and the file when it could not be read. */
    void failed(const QString &error, const QString &unreadable = {})
    {
        if (!m_error.isEmpty())
            return;
        m_error = error;
        m_unreadable = unreadable;
    }
    const QString &error() const { return m_error; }
    const QString &unreadable() const { return m_unreadable; }

private:
    std::vector<Item> m_items;
    std::vector<std::optional<QFuture<Deflated>>> m_futures;
    ZipArchiveWriter::Progress m_progress;
    ZipArchiveWriter::WorkerHook m_hook;
    QThreadPool m_pool;
    size_t m_window = 2;
    size_t m_next = 0;
    qint64 m_totalBytes = 0;
    qint64 m_doneBytes = 0;
    QString m_error;
    QString m_unreadable;
};

/**
 * One entry's data for libzip: deflated ahead by the pipeline and handed over as compressed
 * data (libzip then writes it as it is), or, for a very large file, the file's bytes, which
 * libzip deflates as they stream.
 */
class EntrySource
{
public:
    EntrySource(DeflatePipeline &pipeline, size_t index)
        : m_pipeline(pipeline)
        , m_index(index)
    {
        zip_error_init(&m_error);
    }
    ~EntrySource() { zip_error_fini(&m_error); }
    EntrySource(const EntrySource &) = delete;
    EntrySource &operator=(const EntrySource &) = delete;

    static zip_int64_t callback(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *source = static_cast<EntrySource *>(userdata);
        if (command == ZIP_SOURCE_FREE) {
            delete source;
            return 0;
        }
        // Nothing may unwind through libzip's C frames: a throw fails this entry, and so the write.
        try {
            return source->handle(data, length, command);
        } catch (const std::exception &error) {
            return source->failQuietly(error.what());
        } catch (...) {
            return source->failQuietly("an unknown exception");
        }
    }

private:
    zip_int64_t failQuietly(const char *what) noexcept
    {
        try {
            m_pipeline.failed(QStringLiteral("Could not write ") + m_pipeline.item(m_index).path + QStringLiteral(": ")
                              + QString::fromLocal8Bit(what));
        } catch (...) {
            // No memory left even for the message: libzip's error still fails the write.
        }
        zip_error_set(&m_error, ZIP_ER_INTERNAL, 0);
        return -1;
    }

    zip_int64_t fail(const QString &why, int code = ZIP_ER_READ, bool unreadable = false)
    {
        m_pipeline.failed(why, unreadable ? m_pipeline.item(m_index).path : QString());
        zip_error_set(&m_error, code, 0);
        return -1;
    }

    zip_int64_t handle(void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        const Item &item = m_pipeline.item(m_index);
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS,
                                                  ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
        case ZIP_SOURCE_STAT: {
            auto *stat = static_cast<zip_stat_t *>(data);
            zip_stat_init(stat);
            if (item.streamed) {
                stat->valid = ZIP_STAT_SIZE;
                stat->size = zip_uint64_t(item.size);
                return sizeof(zip_stat_t);
            }
            // Asked before the data is read, and again after: the deflated file is kept until then.
            if (!m_deflated) {
                m_deflated = std::make_unique<Deflated>(m_pipeline.take(m_index));
                if (!m_deflated->error.isEmpty())
                    return fail(m_deflated->error, ZIP_ER_READ, m_deflated->unreadable);
            }
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
            stat->size = zip_uint64_t(m_deflated->size);
            stat->comp_size = zip_uint64_t(m_deflated->data.size());
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->crc = zip_uint32_t(m_deflated->crc);
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_OPEN:
            m_position = 0;
            if (item.streamed) {
                m_file = std::make_unique<QFile>(item.path);
                if (!m_file->open(QIODevice::ReadOnly))
                    return fail(QStringLiteral("Could not read ") + item.path + QStringLiteral(": ") + m_file->errorString(), ZIP_ER_OPEN, true);
            } else if (!m_deflated) {
                return fail(QStringLiteral("Could not deflate ") + item.path);
            }
            return 0;
        case ZIP_SOURCE_READ: {
            if (item.streamed) {
                // No more than was listed: the size libzip was told decides its zip64 fields.
                const qint64 wanted = std::min<qint64>(qint64(length), item.size - m_position);
                const qint64 read = wanted > 0 ? m_file->read(static_cast<char *>(data), wanted) : 0;
                if (read < 0)
                    return fail(QStringLiteral("Could not read ") + item.path + QStringLiteral(": ") + m_file->errorString(), ZIP_ER_READ, true);
                m_position += read;
                return read;
            }
            const qint64 chunk = std::min<qint64>(qint64(length), m_deflated->data.size() - m_position);
            std::memcpy(data, m_deflated->data.constData() + m_position, size_t(chunk));
            m_position += chunk;
            return chunk;
        }
        case ZIP_SOURCE_CLOSE:
            m_file.reset();
            // The compressed bytes are written; only the numbers are asked for again.
            if (m_deflated)
                m_deflated->data = QByteArray();
            m_pipeline.finished(m_index);
            return 0;
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            // Made by MS-DOS with attributes 0: a plain file, with whatever mode the extractor gives.
            auto *attributes = static_cast<zip_file_attributes_t *>(data);
            attributes->valid |= ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
            attributes->host_system = ZIP_OPSYS_DOS;
            attributes->external_file_attributes = 0;
            return 0;
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, length);
        default:
            zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    DeflatePipeline &m_pipeline;
    size_t m_index;
    zip_error_t m_error;
    std::unique_ptr<Deflated> m_deflated;
    std::unique_ptr<QFile> m_file;
    qint64 m_position = 0;
};

QString libzipError(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

} // namespace

TaskResult<void> ZipEnginePlugin::write(const QList<ZipSource> &sources, const QString &archivePath,
                                        const ZipArchiveWriter::Progress &progress, int threads,
                                        const ZipArchiveWriter::WorkerHook &hook, QString *unreadable)
{
    if (sources.isEmpty())
        return TaskResult<void>::failure(QStringLiteral("Nothing to archive"));
    std::vector<Item> items;
    items.reserve(size_t(sources.size()));
    for (const ZipSource &source : sources) {
        const QFileInfo info(source.path);
        if (!info.isFile()) {
            if (unreadable)
                *unreadable = source.path;
            return TaskResult<void>::failure(QStringLiteral("Could not read ") + source.path);
        }
        items.push_back({source.path, source.entryName.toUtf8(), info.size(), info.lastModified(), info.size() > wholeFileLimit});
    }

    int openError = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
    if (!archive)
        return TaskResult<void>::failure(QStringLiteral("Could not create the archive at ") + archivePath);

    DeflatePipeline pipeline(std::move(items), threads, progress, hook);
    QString error;
    for (size_t index = 0; index < pipeline.size() && error.isEmpty(); ++index) {
        const Item &item = pipeline.item(index);
        zip_source_t *source = zip_source_function(archive, &EntrySource::callback, new EntrySource(pipeline, index));
        if (!source) {
            error = libzipError(archive);
            break;
        }
        const zip_int64_t added = zip_file_add(archive, item.entryName.constData(), source, ZIP_FL_ENC_UTF_8);
        if (added < 0) {
            error = QStringLiteral("Could not add ") + item.path + QStringLiteral(": ") + libzipError(archive);
            zip_source_free(source);
            break;
        }
        const auto [time, date] = dosTime(item.modified);
        if (zip_set_file_compression(archive, zip_uint64_t(added), ZIP_CM_DEFLATE, defaultLevel) != 0
            || zip_file_set_dostime(archive, zip_uint64_t(added), time, date, 0) != 0)
            error = libzipError(archive);
    }
    // The files are read, deflated and written here.
    if (error.isEmpty() && zip_close(archive) == 0) {
        if (progress)
            progress(1.0);
        return TaskResult<void>::success();
    }
    if (error.isEmpty())
        error = pipeline.error().isEmpty() ? QStringLiteral("Could not write the archive: ") + libzipError(archive) : pipeline.error();
    // No room left: the disk is full, the quota is used up, or the file may not grow that large there.
    zip_error_t *written = zip_get_error(archive);
    const int system = zip_error_system_type(written) == ZIP_ET_SYS ? zip_error_code_system(written) : 0;
    const bool noRoom = system == ENOSPC || system == EDQUOT || system == EFBIG;
    if (unreadable)
        *unreadable = pipeline.unreadable();
    zip_discard(archive);
    return TaskResult<void>::failure(GeneralError(error, noRoom ? GeneralError::Cause::StoreFull : GeneralError::Cause::Other));
}

} // namespace plumbrook
