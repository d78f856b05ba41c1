#include "FileCallLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <dlfcn.h>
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

struct Recording
{
    // Absolute and clean, as named and with its links resolved (as a descriptor's path comes).
    QStringList folders;
    std::mutex mutex;
    QList<QStringList> calls; // the call's name, then its paths as shown
    QHash<QString, int> failures; // "<call> <relative path>" to errno
};

std::atomic<Recording *> active{nullptr};

QString absolute(const char *path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(QFile::decodeName(path)));
}

QString pathOf(int fd)
{
    char target[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t size = ::readlink(link.constData(), target, sizeof target);
    return size < 0 ? QString() : QFile::decodeName(QByteArray(target, size));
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
    Recording *recording = active.load();
    if (!recording)
        return 0;
    QStringList shown{QLatin1String(call)};
    bool inside = false;
    for (const QString &path : paths) {
        const std::optional<QString> name = relative(*recording, path);
        inside = inside || name.has_value();
        shown.append(name.value_or(path));
    }
    if (!inside)
        return 0;
    std::lock_guard lock(recording->mutex);
    recording->calls.append(shown);
    return recording->failures.value(shown.join(QLatin1Char(' ')), 0);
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
    auto *recording = new Recording;
    recording->folders = {QDir::cleanPath(QDir(folder).absolutePath()), QFileInfo(folder).canonicalFilePath()};
    Recording *expected = nullptr;
    if (!active.compare_exchange_strong(expected, recording)) {
        delete recording;
        qFatal("One FileCallLog at a time");
    }
}

FileCallLog::~FileCallLog()
{
    // Calls that read the recording meanwhile are the test's own threads, finished by now.
    delete active.exchange(nullptr);
}

QStringList FileCallLog::calls() const
{
    Recording *recording = active.load();
    std::lock_guard lock(recording->mutex);
    static const QRegularExpression randomLetters(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    // The whole-file writer's temporary of <folder>/<name>: <folder>/.plumbrook-write.<name>.XXXXXX
    const auto temporaryOf = [](const QString &target) {
        const qsizetype name = target.lastIndexOf(QLatin1Char('/')) + 1;
        return target.left(name) + QStringLiteral(".plumbrook-write.") + target.mid(name);
    };
    QSet<QString> temporaries;
    for (const QStringList &call : std::as_const(recording->calls)) {
        if (call.size() == 3 && call[0] == QLatin1String("rename") && call[1].startsWith(temporaryOf(call[2]))
            && randomLetters.match(call[1].mid(temporaryOf(call[2]).size())).hasMatch())
            temporaries.insert(call[1]);
    }
    QStringList lines;
    for (QStringList call : std::as_const(recording->calls)) {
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
    Recording *recording = active.load();
    std::lock_guard lock(recording->mutex);
    recording->failures.insert(call + QLatin1Char(' ') + path, code);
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
