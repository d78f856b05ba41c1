#include "backup/ZipArchiveWriter.h"

#include "backup/BackupLogging.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent>

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <deque>

namespace plumbrook {

namespace {

// Files up to this size are read whole and deflated on a worker; larger ones stream.
constexpr qint64 wholeFileLimit = 64 * 1024 * 1024;
constexpr qint64 zip64Threshold = 0xFFFFFFFFLL;
constexpr int defaultMemLevel = 8;
constexpr uLong utf8NameFlag = 1 << 11;

struct Deflated
{
    QString error;
    QByteArray data;
    uLong crc = 0;
    qint64 size = 0;
};

Deflated deflateFile(const QString &path)
{
    Deflated result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Could not read ") + path + QStringLiteral(": ") + file.errorString();
        return result;
    }
    const QByteArray raw = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("Could not read ") + path + QStringLiteral(": ") + file.errorString();
        return result;
    }
    result.size = raw.size();
    result.crc = crc32_z(0, reinterpret_cast<const Bytef *>(raw.constData()), z_size_t(raw.size()));

    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, defaultMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        result.error = QStringLiteral("Could not start deflate");
        return result;
    }
    result.data.resize(qsizetype(deflateBound(&stream, uLong(raw.size()))));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef *>(result.data.data());
    stream.avail_out = uInt(result.data.size());
    const int rc = deflate(&stream, Z_FINISH);
    result.data.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    if (rc != Z_STREAM_END)
        result.error = QStringLiteral("Could not deflate ") + path;
    return result;
}

zip_fileinfo fileInfoFor(const QDateTime &modified)
{
    zip_fileinfo info{};
    QDateTime local = modified.isValid() ? modified.toLocalTime() : QDateTime::currentDateTime();
    // DOS times start in 1980.
    if (local.date().year() < 1980)
        local = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    info.tmz_date.tm_sec = uInt(local.time().second());
    info.tmz_date.tm_min = uInt(local.time().minute());
    info.tmz_date.tm_hour = uInt(local.time().hour());
    info.tmz_date.tm_mday = uInt(local.date().day());
    info.tmz_date.tm_mon = uInt(local.date().month() - 1);
    info.tmz_date.tm_year = uInt(local.date().year());
    return info;
}

bool isAscii(const QByteArray &name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
}

int openEntry(zipFile archive, const QByteArray &name, const zip_fileinfo &info, bool raw, qint64 size)
{
    return zipOpenNewFileInZip4_64(archive, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, defaultMemLevel,
                                   Z_DEFAULT_STRATEGY, nullptr, 0, 0, isAscii(name) ? 0 : utf8NameFlag,
                                   size >= zip64Threshold ? 1 : 0);
}

QString writeDeflated(zipFile archive, const QByteArray &name, const zip_fileinfo &info, const Deflated &deflated)
{
    if (openEntry(archive, name, info, true, deflated.size) != ZIP_OK)
        return QStringLiteral("Could not add an entry to the archive");
    const char *data = deflated.data.constData();
    qint64 left = deflated.data.size();
    while (left > 0) {
        const unsigned chunk = unsigned(std::min<qint64>(left, 1 << 30));
        if (zipWriteInFileInZip(archive, data, chunk) != ZIP_OK)
            return QStringLiteral("Could not write the archive");
        data += chunk;
        left -= chunk;
    }
    if (zipCloseFileInZipRaw64(archive, ZPOS64_T(deflated.size), deflated.crc) != ZIP_OK)
        return QStringLiteral("Could not write the archive");
    return QString();
}

QString writeStreamed(zipFile archive, const QByteArray &name, const zip_fileinfo &info, const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Could not read ") + path + QStringLiteral(": ") + file.errorString();
    if (openEntry(archive, name, info, false, size) != ZIP_OK)
        return QStringLiteral("Could not add an entry to the archive");
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0)
            return QStringLiteral("Could not read ") + path + QStringLiteral(": ") + file.errorString();
        if (read == 0)
            break;
        if (zipWriteInFileInZip(archive, buffer.constData(), unsigned(read)) != ZIP_OK)
            return QStringLiteral("Could not write the archive");
    }
    if (zipCloseFileInZip(archive) != ZIP_OK)
        return QStringLiteral("Could not write the archive");
    return QString();
}

} // namespace

QList<ZipSource> ZipArchiveWriter::filesBelow(const QString &folder, const QString &rootName, const QStringList &skippedTopLevel)
{
    QList<ZipSource> sources;
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile()) {
            if (info.isSymLink())
                qCWarning(lcBackup) << "Not archived (a link):" << info.filePath();
            continue;
        }
        const QString relative = base.relativeFilePath(info.filePath());
        if (skippedTopLevel.contains(relative.section(QLatin1Char('/'), 0, 0)))
            continue;
        sources.append({info.filePath(), rootName + QLatin1Char('/') + relative});
    }
    std::sort(sources.begin(), sources.end(), [](const ZipSource &a, const ZipSource &b) { return a.entryName < b.entryName; });
    return sources;
}

TaskResult<void> ZipArchiveWriter::write(const QList<ZipSource> &sources, const QString &archivePath,
                                         const Progress &progress, int threads)
{
    struct Item
    {
        const ZipSource *source;
        qint64 size;
        zip_fileinfo info;
    };
    std::vector<Item> items;
    items.reserve(size_t(sources.size()));
    qint64 totalBytes = 0;
    for (const ZipSource &source : sources) {
        const QFileInfo info(source.path);
        if (!info.isFile())
            return TaskResult<void>::failure(QStringLiteral("Could not read ") + source.path);
        items.push_back({&source, info.size(), fileInfoFor(info.lastModified())});
        totalBytes += info.size();
    }

    const QString partial = archivePath + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray encodedPartial = QFile::encodeName(partial);
    zipFile archive = zipOpen64(encodedPartial.constData(), APPEND_STATUS_CREATE);
    if (!archive)
        return TaskResult<void>::failure(QStringLiteral("Could not create the archive at ") + archivePath);

    QThreadPool pool;
    pool.setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
    const size_t window = size_t(pool.maxThreadCount()) * 2;
    std::deque<std::pair<size_t, QFuture<Deflated>>> inFlight;
    size_t next = 0;
    qint64 doneBytes = 0;
    QString error;

    while (error.isEmpty() && (next < items.size() || !inFlight.empty())) {
        while (next < items.size() && inFlight.size() < window) {
            const Item &item = items[next];
            if (item.size > wholeFileLimit)
                inFlight.emplace_back(next, QFuture<Deflated>());
            else
                inFlight.emplace_back(next, QtConcurrent::run(&pool, deflateFile, item.source->path));
            ++next;
        }
        auto [index, future] = std::move(inFlight.front());
        inFlight.pop_front();
        const Item &item = items[index];
        const QByteArray name = item.source->entryName.toUtf8();
        if (future.isValid()) {
            const Deflated deflated = future.result();
            error = deflated.error.isEmpty() ? writeDeflated(archive, name, item.info, deflated) : deflated.error;
        } else {
            error = writeStreamed(archive, name, item.info, item.source->path, item.size);
        }
        doneBytes += item.size;
        const double share = totalBytes > 0 ? double(doneBytes) / double(totalBytes) : 1.0;
        if (error.isEmpty() && progress && share != 1.0)
            progress(share);
    }
    pool.waitForDone();

    const bool closed = zipClose(archive, nullptr) == ZIP_OK;
    if (error.isEmpty() && !closed)
        error = QStringLiteral("Could not finish the archive");
    if (error.isEmpty()) {
        // rename() replaces an earlier archive in one step.
        if (std::rename(encodedPartial.constData(), QFile::encodeName(archivePath).constData()) != 0)
            error = QStringLiteral("Could not move the archive to ") + archivePath;
    }
    if (!error.isEmpty()) {
        QFile::remove(partial);
        return TaskResult<void>::failure(error);
    }
    if (progress)
        progress(1.0);
    return TaskResult<void>::success();
}

} // namespace plumbrook
