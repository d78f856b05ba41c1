#include "platform/files/WholeFile.h"

#include "platform/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = target + '.';
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))];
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

} // namespace

bool writeWholeFile(const QString &path, const QByteArray &data, QString *error)
{
    const QByteArray target = QFile::encodeName(path);
    const auto fail = [&](int code) {
        if (error)
            *error = QString::fromLocal8Bit(::strerror(code));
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
    if (written)
        written = ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        const int code = written ? errno : writeError;
        ::unlink(temporary.constData());
        return fail(code);
    }
    // rename() replaces a link at the target itself, never what it points at.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return fail(code);
    }
    if (exists && S_ISLNK(existing.st_mode))
        qCWarning(lcPaths) << "Replaced the link" << path << "by the app's own file; what it pointed at is left as it was";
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
