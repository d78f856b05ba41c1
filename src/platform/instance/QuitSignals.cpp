#include "platform/instance/QuitSignals.h"

#include "platform/Logging.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace plumbrook {

namespace {

// Read by the handler, which may only touch lock-free atomics.
std::atomic<int> signalPipeWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
// The handled signals that arrived since install(), the latest of them, and the count from which
// each one ends the process.
std::atomic<int> signalsArrived{0};
std::atomic<int> firstSignal{0};
std::atomic<int> latestSignal{0};
std::atomic<int> endingCount{2};

// The one object whose handlers are installed.
QuitSignals *installedBy = nullptr;

/**
 * Ends the process as the signal would have without the app's handler (the shell and the session
 * see it ended by that signal). Async-signal-safe: the lock and the socket go with the process,
 * a store write under way is a transaction the next open rolls back, and files are written whole
 * under a temporary name, so nothing is left half-written.
 */
[[noreturn]] void endBy(int number)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    // Blocked while its own handler runs: unblocked, it is delivered before raise() returns.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    ::_exit(128 + number);
}

void onSignal(int number)
{
    const int savedErrno = errno;
    int first = 0;
    firstSignal.compare_exchange_strong(first, number);
    // A session that ends (a logout, a closed terminal tab) sends SIGHUP right after its SIGTERM:
    // one request to quit, which must still get to put the user's changes away.
    if (number == SIGHUP && first == SIGTERM) {
        errno = savedErrno;
        return;
    }
    latestSignal.store(number);
    if (signalsArrived.fetch_add(1) + 1 >= endingCount.load())
        endBy(number);
    const int fd = signalPipeWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // Only the first signal comes here: the pipe has room for it.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
}

QuitSignals::~QuitSignals()
{
    restore();
    for (int &fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool QuitSignals::install()
{
    if (m_installed)
        return true;
    if (installedBy) {
        qCWarning(lcPaths) << "The quit signals are handled elsewhere in this process already";
        return false;
    }
    if (m_pipe[0] < 0) {
        int fds[2];
        // Non-blocking, so that the handler never waits on a full pipe.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            qCWarning(lcPaths) << "Cannot make the pipe for the quit signals:" << ::strerror(errno);
            return false;
        }
        m_pipe = {fds[0], fds[1]};
        m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
    }
    signalPipeWriteEnd.store(m_pipe[1]);
    signalsArrived.store(0);
    firstSignal.store(0);
    endingCount.store(2);
    installedBy = this;
    m_installed = true;
    for (std::size_t i = 0; i < handled.size(); ++i) {
        m_replaced[i] = false;
        if (::sigaction(handled[i], nullptr, &m_previous[i]) != 0)
            continue;
        // Ignored by whoever started the app (nohup, a background job): left so.
        if (m_previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        m_replaced[i] = ::sigaction(handled[i], &action, nullptr) == 0;
    }
    return true;
}

void QuitSignals::restore()
{
    if (!m_installed)
        return;
    for (std::size_t i = 0; i < handled.size(); ++i) {
        if (m_replaced[i])
            ::sigaction(handled[i], &m_previous[i], nullptr);
        m_replaced[i] = false;
    }
    signalPipeWriteEnd.store(-1);
    installedBy = nullptr;
    m_installed = false;
}

void QuitSignals::endAtOnce()
{
    if (!m_installed)
        return; // the signals do as they did before: they end it already
    endingCount.store(1);
    // One that came before the line above found the count at 2, and waits in the pipe.
    if (signalsArrived.load() > 0)
        endBy(latestSignal.load());
}

void QuitSignals::readPipe()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(m_pipe[0], numbers, sizeof numbers);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT received(int(numbers[i]));
    }
}

} // namespace plumbrook
