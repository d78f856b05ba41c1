#include "platform/files/WholeFile.h"

#include "platform/Logging.h"
#include "platform/files/WholeFileLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plumbrook {

namespace {

/** Opens a new file beside `target`; its name goes to `temporary`. -1 with errno set when it cannot. */
int openTemporaryBeside(const QByteArray &target, QByteArray *temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = temporaryNameFor(target);
        // O_EXCL: never an existing file, nor a link planted under the name.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) {
            *temporary = name;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

/** The folder that holds `path`, as the rename that put a file there sees it. */
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

/** 0 when `fd` reached the disk, or when its file system gives no way to sync it; else errno. */
int syncDescriptor(int fd, bool folder)
{
    if (::fsync(fd) == 0)
        return 0;
    // Some file systems cannot sync a folder at all; their folders are as durable as they get.
    if (folder && (errno == EINVAL || errno == EOPNOTSUPP))
        return 0;
    return errno;
}

/** Syncs the folder itself: its entries, a renamed or new one among them. 0 or errno. */
int syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int code = syncDescriptor(fd, true);
    ::close(fd);
    return code;
}

QString describe(int code)
{
    return QString::fromLocal8Bit(::strerror(code));
}

QString folderNotSynced(const QByteArray &folder, int code)
{
    return QStringLiteral("The folder %1 could not be synced: %2").arg(QFile::decodeName(folder), describe(code));
}

enum class Durability { Synced, Scratch };

/**
 * Renames the written file `temporary` over `path`, then, for a kept file, syncs the folder. A
 * failed rename removes `temporary`; `replacesLink` says a link stood at `path`.
 */
bool putInPlace(const QByteArray &temporary, const QString &path, bool replacesLink, Durability durability, QString *error)
{
    const QByteArray target = QFile::encodeName(path);
    // rename() replaces a link at the target itself, never what it points at.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        if (error)
            *error = describe(code);
        return false;
    }
    if (replacesLink)
        qCWarning(lcPaths) << "Replaced the link" << path << "by the app's own file; what it pointed at is left as it was";
    // Until its folder is synced, the rename may not outlast a power loss: the old file, or none, would be back.
    if (durability == Durability::Synced) {
        const QByteArray folder = folderOf(target);
        if (const int code = syncFolder(folder)) {
            qCWarning(lcPaths).noquote() << folderNotSynced(folder, code) << "after writing" << path;
            if (error)
                *error = folderNotSynced(folder, code);
            return false;
        }
    }
    return true;
}

bool writeWhole(const QString &path, const QByteArray &data, Durability durability, QString *error)
{
    const QByteArray target = QFile::encodeName(path);
    const auto fail = [&](int code) {
        if (error)
            *error = describe(code);
        return false;
    };

    struct stat existing {};
    const bool exists = ::lstat(target.constData(), &existing) == 0;
    QByteArray temporary;
    const int fd = openTemporaryBeside(target, &temporary);
    if (fd < 0)
        return fail(errno);
    bool written = writeAll(fd, data);
    if (written && exists && S_ISREG(existing.st_mode))
        written = ::fchmod(fd, existing.st_mode & 07777) == 0;
    int writeError = errno;
    if (written && durability == Durability::Synced) {
        writeError = syncDescriptor(fd, false);
        written = writeError == 0;
    }
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        const int code = written ? errno : writeError;
        ::unlink(temporary.constData());
        return fail(code);
    }
    return putInPlace(temporary, path, exists && S_ISLNK(existing.st_mode), durability, error);
}

} // namespace

bool writeWholeFile(const QString &path, const QByteArray &data, QString *error)
{
    return writeWhole(path, data, Durability::Synced, error);
}

bool writeScratchFile(const QString &path, const QByteArray &data, QString *error)
{
    return writeWhole(path, data, Durability::Scratch, error);
}

bool placeWrittenFile(const QString &written, const QString &path, QString *error)
{
    const QByteArray temporary = QFile::encodeName(written);
    struct stat existing {};
    const bool exists = ::lstat(QFile::encodeName(path).constData(), &existing) == 0;
    const int fd = ::open(temporary.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    int code = fd < 0 ? errno : 0;
    if (!code && exists && S_ISREG(existing.st_mode) && ::fchmod(fd, existing.st_mode & 07777) != 0)
        code = errno;
    if (!code)
        code = syncDescriptor(fd, false);
    if (fd >= 0)
        ::close(fd);
    if (code) {
        ::unlink(temporary.constData());
        if (error)
            *error = describe(code);
        return false;
    }
    return putInPlace(temporary, path, exists && S_ISLNK(existing.st_mode), Durability::Synced, error);
}

bool syncFileSystemOf(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const int code = fd < 0 || ::syncfs(fd) != 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    if (code && error)
        *error = describe(code);
    return code == 0;
}

bool makeFolders(const QString &path, QString *error)
{
    const auto isFolder = [](const QByteArray &name) {
        struct stat info {};
        return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    };
    // The missing folders, the deepest first.
    QByteArrayList missing;
    for (QByteArray folder = QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
         !isFolder(folder); folder = folderOf(folder)) {
        missing.append(folder);
        if (folder == "/")
            break;
    }
    for (auto it = missing.crbegin(); it != missing.crend(); ++it) {
        int code = ::mkdir(it->constData(), 0777) == 0 ? 0 : errno;
        if (code == EEXIST && isFolder(*it))
            code = 0; // made meanwhile by another thread or process
        if (!code)
            code = syncFolder(folderOf(*it));
        if (code) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(QFile::decodeName(*it), describe(code));
            return false;
        }
    }
    return true;
}

QString unusedAsideName(const QString &filePath)
{
    const QString first = filePath + QStringLiteral(".unreadable");
    QString aside = first;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = first + QLatin1Char('-') + QString::number(n);
    return aside;
}

} // namespace plumbrook
