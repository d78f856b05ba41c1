#pragma once

#include <QObject>

#include <array>
#include <signal.h>

class QSocketNotifier;

namespace plumbrook {

/**
 * Turns the signals a program is asked to end by (SIGTERM at a desktop logout, SIGHUP when its
 * terminal closes, SIGINT for Ctrl+C) into received() on the thread that made this object, so
 * that the app quits as the user's own quit does rather than being cut off.
 *
 * The handler writes the first signal's number to a pipe (an async-signal-safe call); a socket
 * notifier reads it in the event loop. A second signal ends the process at once, whatever the app
 * is doing (a dialog, a wait): whoever sends it (a logout, a person pressing Ctrl+C again) must
 * not have to kill it. The SIGHUP a session sends along with its SIGTERM is not a second one. A signal that was ignored when the app started (nohup's SIGHUP, a
 * background job's SIGINT) stays ignored. One object at a time installs the handlers for the
 * process.
 */
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    static constexpr std::array<int, 3> handled = {SIGTERM, SIGINT, SIGHUP};

    explicit QuitSignals(QObject *parent = nullptr);
    /** Puts back what the signals did before. */
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

    /** Starts turning the signals into received(); false when it cannot (the signals then do as before). */
    bool install();
    /** Puts back what the signals did before this was installed: a further one ends the process. */
    void restore();
    /**
     * For a process that holds nothing a quit must put away: from now on each signal ends it at
     * once, and one that came since install() ends it now.
     */
    void endAtOnce();

Q_SIGNALS:
    /** One of the handled signals arrived. */
    void received(int signal);

private:
    void readPipe();

    std::array<int, 2> m_pipe = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
    std::array<struct sigaction, handled.size()> m_previous{};
    std::array<bool, handled.size()> m_replaced{};
};

} // namespace plumbrook
