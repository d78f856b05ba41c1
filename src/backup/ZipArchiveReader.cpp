#include "backup/ZipArchiveReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent>

#include <minizip/unzip.h>
#include <zlib.h>

#include <atomic>

namespace plumbrook {

namespace {

constexpr uLong hostUnix = 3;
constexpr uLong hostDarwin = 19;
constexpr uLong fileTypeMask = 0170000;
constexpr uLong regularFile = 0100000;
constexpr uLong directory = 0040000;
constexpr uLong encryptedFlag = 1;
constexpr uLong maxNameLength = 0xFFFF;

/** One open handle on the archive, closed when it goes. */
class Archive
{
public:
    explicit Archive(const QString &path)
        : m_handle(unzOpen64(QFile::encodeName(path).constData()))
    {
    }
    ~Archive()
    {
        if (m_handle)
            unzClose(m_handle);
    }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    unzFile handle() const { return m_handle; }

private:
    unzFile m_handle;
};

QString entryProblem(const unz_file_info64 &info, const QString &name)
{
    if (info.flag & encryptedFlag)
        return QStringLiteral("encrypted entry ") + name;
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return QStringLiteral("unknown compression in ") + name;
    const uLong host = info.version >> 8;
    if (host == hostUnix || host == hostDarwin) {
        const uLong type = (info.external_fa >> 16) & fileTypeMask;
        if (type != 0 && type != regularFile && type != directory)
            return QStringLiteral("a link or special file: ") + name;
    }
    if (info.compression_method == 0 && info.compressed_size != info.uncompressed_size)
        return QStringLiteral("inconsistent sizes in ") + name;
    if (info.uncompressed_size > ZipArchiveReader::ratioFloor
        && double(info.uncompressed_size) > double(info.compressed_size) * ZipArchiveReader::maxRatio)
        return QStringLiteral("compression ratio beyond 1000:1 in ") + name;
    return QString();
}

/** Reads the current entry whole into `out` (when open), never past its declared size. */
QString readEntry(unzFile archive, const ZipEntry &entry, QFile *out)
{
    if (unzOpenCurrentFile(archive) != UNZ_OK)
        return QStringLiteral("Cannot read ") + entry.name;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    quint64 total = 0;
    QString error;
    for (;;) {
        const int read = unzReadCurrentFile(archive, buffer.data(), unsigned(buffer.size()));
        if (read < 0) {
            error = QStringLiteral("Damaged or truncated entry ") + entry.name;
            break;
        }
        if (read == 0)
            break;
        total += quint64(read);
        if (total > entry.uncompressedSize) {
            error = QStringLiteral("Entry larger than declared: ") + entry.name;
            break;
        }
        if (out && out->write(buffer.constData(), read) != read) {
            error = QStringLiteral("Cannot write ") + out->fileName() + QStringLiteral(": ") + out->errorString();
            break;
        }
    }
    if (error.isEmpty() && total != entry.uncompressedSize)
        error = QStringLiteral("Truncated entry ") + entry.name;
    const int closed = unzCloseCurrentFile(archive);
    if (error.isEmpty() && closed == UNZ_CRCERROR)
        error = QStringLiteral("CRC error in ") + entry.name;
    else if (error.isEmpty() && closed != UNZ_OK)
        error = QStringLiteral("Cannot read ") + entry.name;
    return error;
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

TaskResult<QList<ZipEntry>> ZipArchiveReader::inspect(const QString &archivePath, qint64 freeBytes)
{
    using Result = TaskResult<QList<ZipEntry>>;
    Archive archive(archivePath);
    if (!archive.handle())
        return Result::failure(QStringLiteral("Not a readable zip archive"));
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive.handle(), &global) != UNZ_OK || global.number_entry == 0)
        return Result::failure(QStringLiteral("The archive has no entries"));

    QList<ZipEntry> entries;
    QSet<QString> names;
    QSet<QString> files;
    QSet<QString> folders;
    quint64 totalSize = 0;
    QByteArray nameBuffer(int(maxNameLength) + 1, '\0');
    int rc = unzGoToFirstFile(archive.handle());
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive.handle(), &info, nameBuffer.data(), uLong(nameBuffer.size()), nullptr, 0,
                                    nullptr, 0)
            != UNZ_OK)
            return Result::failure(QStringLiteral("Damaged central directory"));
        const QByteArray rawName(nameBuffer.constData(), qsizetype(std::min<uLong>(info.size_filename, maxNameLength)));
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString name = decoder(rawName);
        if (decoder.hasError() || rawName.contains('\0'))
            return Result::failure(QStringLiteral("An entry name is not UTF-8"));

        ZipEntry entry;
        entry.isFolder = name.endsWith(QLatin1Char('/'));
        if (entry.isFolder)
            name.chop(1);
        if (const QString problem = nameProblem(name); !problem.isEmpty())
            return Result::failure(QStringLiteral("Refused entry: ") + problem);
        if (const QString problem = entryProblem(info, name); !problem.isEmpty())
            return Result::failure(QStringLiteral("Refused entry: ") + problem);
        if (entry.isFolder && info.uncompressed_size != 0)
            return Result::failure(QStringLiteral("Refused entry: a folder with content: ") + name);
        if (names.contains(name))
            return Result::failure(QStringLiteral("Refused entry: a duplicate name: ") + name);
        names.insert(name);
        (entry.isFolder ? folders : files).insert(name);
        for (qsizetype slash = name.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = name.lastIndexOf(QLatin1Char('/'), slash - 1))
            folders.insert(name.left(slash));

        unz64_file_pos position{};
        unzGetFilePos64(archive.handle(), &position);
        entry.name = name;
        entry.method = int(info.compression_method);
        entry.compressedSize = info.compressed_size;
        entry.uncompressedSize = info.uncompressed_size;
        entry.directoryOffset = position.pos_in_zip_directory;
        entry.fileNumber = position.num_of_file;
        totalSize += info.uncompressed_size;
        entries.append(entry);
        rc = unzGoToNextFile(archive.handle());
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        return Result::failure(QStringLiteral("Damaged central directory"));
    if (quint64(entries.size()) != global.number_entry)
        return Result::failure(QStringLiteral("Damaged central directory"));
    for (const QString &file : std::as_const(files)) {
        if (folders.contains(file))
            return Result::failure(QStringLiteral("Refused entry: both a file and a folder: ") + file);
    }
    if (freeBytes >= 0 && totalSize > quint64(freeBytes))
        return Result::failure(QStringLiteral("The archive does not fit in the free space"));
    return Result::success(entries);
}

TaskResult<void> ZipArchiveReader::extract(const QString &archivePath, const QList<ZipEntry> &entries,
                                           const std::function<QString(const ZipEntry &)> &target, int threads)
{
    QStringList targets;
    targets.reserve(entries.size());
    for (const ZipEntry &entry : entries) {
        const QString path = target(entry);
        targets.append(path);
        if (path.isEmpty())
            continue;
        const QString folder = entry.isFolder ? path : QFileInfo(path).path();
        if (!QDir().mkpath(folder))
            return TaskResult<void>::failure(QStringLiteral("Cannot create ") + folder);
    }

    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    QMutex errorLock;
    QString firstError;
    auto fail = [&](const QString &error) {
        QMutexLocker locker(&errorLock);
        if (firstError.isEmpty())
            firstError = error;
        failed = true;
    };
    auto worker = [&] {
        Archive archive(archivePath);
        if (!archive.handle()) {
            fail(QStringLiteral("Not a readable zip archive"));
            return;
        }
        for (qsizetype i = next++; i < entries.size() && !failed; i = next++) {
            const ZipEntry &entry = entries.at(i);
            if (entry.isFolder)
                continue;
            unz64_file_pos position{entry.directoryOffset, entry.fileNumber};
            if (unzGoToFilePos64(archive.handle(), &position) != UNZ_OK) {
                fail(QStringLiteral("Cannot find ") + entry.name);
                return;
            }
            QString error;
            if (targets.at(i).isEmpty()) {
                error = readEntry(archive.handle(), entry, nullptr);
            } else {
                QFile out(targets.at(i));
                if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    error = QStringLiteral("Cannot write ") + targets.at(i) + QStringLiteral(": ") + out.errorString();
                else
                    error = readEntry(archive.handle(), entry, &out);
                if (error.isEmpty() && !out.flush())
                    error = QStringLiteral("Cannot write ") + targets.at(i);
            }
            if (!error.isEmpty()) {
                fail(error);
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
        return TaskResult<void>::failure(firstError);
    return TaskResult<void>::success();
}

} // namespace plumbrook
