#include "platform/instance/QuitSignals.h"

#include "platform/Logging.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace plumbrook {

namespace {

// Read by the handler, which may only touch lock-free atomics.
std::atomic<int> signalPipeWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// The one object whose handlers are installed.
QuitSignals *installedBy = nullptr;

void writeSignalToPipe(int number)
{
    const int savedErrno = errno;
    const int fd = signalPipeWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // A full pipe already holds a quit to read: losing this one loses nothing.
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
        action.sa_handler = writeSignalToPipe;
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
