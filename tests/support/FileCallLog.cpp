#include "FileCallLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <optional>

namespace plumbrook::test {

namespace {

struct Failure
{
    QRegularExpression line; // "<call> <relative path>…" as calls() shows it, a wildcard pattern
    int code;
};

/** What a log records; one for the process, never freed: another thread may be recording as a log ends. */
struct Recording
{
    std::mutex mutex;
    // Absolute and clean, as named and with its links resolved (as a descriptor's path comes).
    QStringList folders;
    QList<QStringList> calls; // the call's name, then its paths as shown
    QList<Failure> failures;
};

Recording &recording()
{
    static Recording *const shared = new Recording;
    return *shared;
}

// Whether a log lives; changed under the recording's lock, read first without it to spare the
// calls made without a log the path look-ups and the lock.
std::atomic<bool> active{false};

QString pathOf(int fd)
{
    char target[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t size = ::readlink(link.constData(), target, sizeof target);
    return size < 0 ? QString() : QFile::decodeName(QByteArray(target, size));
}

QString absolute(const char *path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(QFile::decodeName(path)));
}

/** `path` as a call relative to the folder `folder` (AT_FDCWD: the working folder) takes it. */
QString absoluteAt(int folder, const char *path)
{
    if (folder == AT_FDCWD || (path && path[0] == '/'))
        return absolute(path);
    return QDir::cleanPath(pathOf(folder) + QLatin1Char('/') + QFile::decodeName(path));
}

/** The path as the log shows it, or nothing when it lies outside the recorded folder. */
std::optional<QString> relative(const Recording &recording, const QString &path)
{
    for (const QString &folder : recording.folders) {
        if (path == folder)
            return QStringLiteral(".");
        if (path.startsWith(folder + QLatin1Char('/')))
            return path.mid(folder.size() + 1);
    }
    return std::nullopt;
}

/**
 * Logs a call on `paths` when one of them is under the recorded folder. 0 to go on with the real
 * call, or the errno that a test asked it to fail with.
 */
int record(const char *call, const QStringList &paths)
{
    Recording &log = recording();
    std::lock_guard lock(log.mutex);
    if (!active.load())
        return 0;
    QStringList shown{QLatin1String(call)};
    bool inside = false;
    for (const QString &path : paths) {
        const std::optional<QString> name = relative(log, path);
        inside = inside || name.has_value();
        shown.append(name.value_or(path));
    }
    if (!inside)
        return 0;
    log.calls.append(shown);
    const QString line = shown.join(QLatin1Char(' '));
    for (const Failure &failure : std::as_const(log.failures)) {
        if (failure.line.match(line).hasMatch())
            return failure.code;
    }
    return 0;
}

template <typename Function>
Function *next(const char *name)
{
    return reinterpret_cast<Function *>(::dlsym(RTLD_NEXT, name));
}

int onDescriptor(const char *call, int fd, int (*real)(int))
{
    if (active.load()) {
        if (const int code = record(call, {pathOf(fd)})) {
            errno = code;
            return -1;
        }
    }
    return real(fd);
}

} // namespace

FileCallLog::FileCallLog(const QString &folder)
{
    const QStringList folders{QDir::cleanPath(QDir(folder).absolutePath()), QFileInfo(folder).canonicalFilePath()};
    Recording &log = recording();
    std::lock_guard lock(log.mutex);
    if (active.load())
        qFatal("One FileCallLog at a time");
    log.folders = folders;
    active.store(true);
}

FileCallLog::~FileCallLog()
{
    Recording &log = recording();
    std::lock_guard lock(log.mutex);
    active.store(false);
    log.folders.clear();
    log.calls.clear();
    log.failures.clear();
}

QStringList FileCallLog::calls() const
{
    Recording &log = recording();
    std::lock_guard lock(log.mutex);
    static const QRegularExpression randomLetters(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    // The whole-file writer's temporary of <folder>/<name>: <folder>/.plumbrook-write.<name>.XXXXXX
    const auto temporaryOf = [](const QString &target) {
        const qsizetype name = target.lastIndexOf(QLatin1Char('/')) + 1;
        return target.left(name) + QStringLiteral(".plumbrook-write.") + target.mid(name);
    };
    QSet<QString> temporaries;
    for (const QStringList &call : std::as_const(log.calls)) {
        if (call.size() == 3 && call[0] == QLatin1String("rename") && call[1].startsWith(temporaryOf(call[2]))
            && randomLetters.match(call[1].mid(temporaryOf(call[2]).size())).hasMatch())
            temporaries.insert(call[1]);
    }
    QStringList lines;
    for (QStringList call : std::as_const(log.calls)) {
        for (QString &part : call) {
            if (temporaries.contains(part))
                part = part.left(part.size() - 6) + QStringLiteral("XXXXXX");
        }
        lines.append(call.join(QLatin1Char(' ')));
    }
    return lines;
}

void FileCallLog::fail(const QString &call, const QString &path, int code)
{
    Recording &log = recording();
    std::lock_guard lock(log.mutex);
    // Each "*" any run of characters, "/" included; the rest as it stands.
    QStringList parts = (call + QLatin1Char(' ') + path).split(QLatin1Char('*'));
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    log.failures.append({QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*")))), code});
}

} // namespace plumbrook::test

using namespace plumbrook::test;

// The executable's own definitions come before the C library's; each passes the call on.
extern "C" {

int fsync(int fd)
{
    static const auto real = next<int(int)>("fsync");
    return onDescriptor("fsync", fd, real);
}

int fdatasync(int fd)
{
    static const auto real = next<int(int)>("fdatasync");
    return onDescriptor("fdatasync", fd, real);
}

int syncfs(int fd) noexcept
{
    static const auto real = next<int(int)>("syncfs");
    return onDescriptor("syncfs", fd, real);
}

int rename(const char *from, const char *to) noexcept
{
    static const auto real = next<int(const char *, const char *)>("rename");
    if (active.load()) {
        if (const int code = record("rename", {absolute(from), absolute(to)})) {
            errno = code;
            return -1;
        }
    }
    return real(from, to);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to) noexcept
{
    static const auto real = next<int(int, const char *, int, const char *)>("renameat");
    if (active.load()) {
        if (const int code = record("rename", {absoluteAt(fromFolder, from), absoluteAt(toFolder, to)})) {
            errno = code;
            return -1;
        }
    }
    return real(fromFolder, from, toFolder, to);
}

// QFile::rename() and QDir::rename() move with this one (never replacing the target).
int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags) noexcept
{
    static const auto real = next<int(int, const char *, int, const char *, unsigned int)>("renameat2");
    if (active.load()) {
        if (const int code = record("rename", {absoluteAt(fromFolder, from), absoluteAt(toFolder, to)})) {
            errno = code;
            return -1;
        }
    }
    return real(fromFolder, from, toFolder, to, flags);
}

int mkdir(const char *path, mode_t mode) noexcept
{
    static const auto real = next<int(const char *, mode_t)>("mkdir");
    if (active.load()) {
        if (const int code = record("mkdir", {absolute(path)})) {
            errno = code;
            return -1;
        }
    }
    return real(path, mode);
}

} // extern "C"
