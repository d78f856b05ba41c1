#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

class QFileDialog;
class QRect;
class QProcess;
class QQuickItem;
class QQuickWindow;
#include <stdexcept>

/**
 * Shared test support. Link plumbrook_test_main for a main() that runs every test binary on
 * QApplication (offscreen) with a fresh PLUMBROOK_HOME, removed at exit.
 */
namespace plumbrook::test {

using namespace std::chrono_literals;

/** The PLUMBROOK_HOME of this test process. */
QString home();

/**
 * Uses the app's Qt Quick Controls style and desktop conventions (applyAppStyle()); call before
 * the first QML engine loads controls.
 */
void useAppStyle();

/** Empties the Documents folder, so tests that share a process start alike. */
void resetDocuments();

/**
 * Saves a grab of `window` as <name>.png in $PLUMBROOK_SCREENSHOT_DIR when that is set, so a
 * person can look at what a test saw, once the screen has caught up (settle()). Does nothing
 * otherwise.
 */
void saveScreenshot(QQuickWindow *window, const QString &name);

/** Every item under `root` in the visual tree (view delegates and open popups included), depth first. */
QList<QQuickItem *> itemsUnder(QQuickItem *root);

/**
 * For test scenes: after `delay` (time for pushes and asynchronous pictures), saves a grab of
 * `window` to `path` and quits the application, with status 0 when the file was written.
 */
void screenshotAndQuit(QQuickWindow *window, const QString &path, std::chrono::milliseconds delay);

/** True in the second process that rerunOnSameHome() started. */
bool isRerun();

/**
 * Runs the current test again in a new process of this executable on this process's
 * PLUMBROOK_HOME, as the app started anew on the same state; there isRerun() is true. Returns the
 * second process's exit code, or -1 when it crashed or did not end within `timeout`.
 */
int rerunOnSameHome(std::chrono::milliseconds timeout = 60s);

/**
 * Starts the current test again in `process` as rerunOnSameHome() does, without waiting for it:
 * the test may read what it writes (output and errors merged) and signal it while it runs.
 */
void startRerunOnSameHome(QProcess &process);

/** Runs the event loop until `condition` holds; false on timeout. */
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 10s);

/** The widget file dialog on screen, once one is shown; null when none shows within waitUntil()'s time. */
QFileDialog *shownFileDialog();

/** Expects `dialog`, its frame and each of its buttons, to lie within `area` (a window's geometry). */
void expectDialogWithin(const QFileDialog *dialog, const QRect &area);

/**
 * Runs the event loop until everything already queued for this thread has been delivered (a
 * marker posted now has arrived). A check that something did not happen comes after this, never
 * after a fixed wait that a slow machine can outlast.
 */
void deliverQueuedEvents();

/**
 * Returns once the screen has caught up: what was queued is delivered and `window` has drawn a
 * frame after that. Work on other threads is not waited for: wait for its result. False on timeout.
 */
bool settle(QQuickWindow *window, std::chrono::milliseconds timeout = 10s);

/**
 * Waits for a future while running the event loop, then lets queued deliveries run.
 * Throws (failing the test) on timeout or when the future was cancelled.
 */
template <typename T>
T await(QFuture<T> future, std::chrono::milliseconds timeout = 10s)
{
    if (!waitUntil([&future] { return future.isFinished(); }, timeout))
        throw std::runtime_error("future did not finish in time");
    QCoreApplication::processEvents();
    if (future.isCanceled() && future.resultCount() == 0)
        throw std::runtime_error("future was cancelled");
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

/** Sets an environment variable while it lives, then puts back what was there. */
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    std::optional<QByteArray> m_previous;
};

/** Collects every log message while it lives (and still passes them on). Thread-safe. */
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages() const;
    /** Messages of warning level and above. */
    QStringList warnings() const;
    bool contains(const QString &text) const;
    int count(const QString &message) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    mutable QMutex m_mutex;
    QStringList m_messages;
    QStringList m_warnings;
    QtMessageHandler m_previous;
};

/**
 * While alive, no file of this process may grow past `bytes`: writes beyond fail as on a full
 * disk (with EFBIG; the signal that would stop the process is ignored meanwhile).
 */
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
};

/**
 * While alive, file permissions hold for the calling thread even when the tests run as root: the
 * capabilities that let root pass them by are dropped from the thread's effective set, then put
 * back. A folder made read-only is then read-only to the code under test, as to any user.
 * (Capabilities are each thread's own: other threads keep theirs.)
 */
class PermissionsHold
{
public:
    PermissionsHold();
    ~PermissionsHold();
    PermissionsHold(const PermissionsHold &) = delete;
    PermissionsHold &operator=(const PermissionsHold &) = delete;

private:
    bool m_dropped = false;
    quint32 m_effective[2] = {0, 0};
};

} // namespace plumbrook::test
