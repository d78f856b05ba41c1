#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;

namespace plumbrook {

/**
 * One copy of the app per state folder. The copy that starts first holds a lock file in the
 * folder for as long as it runs, and listens on a local socket beside it (in the user's runtime
 * folder, named by the folder's hash, when the folder's path is too long for a socket). A later
 * copy finds the lock held, asks the running one to come to the front, and leaves without
 * touching the state: two copies on one store would fail each other's saves.
 *
 * The lock is the kernel's (flock), so it goes with the process that held it, however it ended:
 * a lock file left by a copy that died is simply taken. A link under the lock's or the socket's
 * name is replaced, never written through. UI thread only.
 */
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        /** This copy holds the state. */
        Acquired,
        /** Another running copy holds it. */
        HeldByAnother,
        /**
         * The lock file could not be made (a read-only folder, say): this copy must not run on
         * the state, as it cannot know that no other copy does. failure() says why.
         */
        Unavailable,
    };

    static constexpr const char *lockName = "Plumbrook.lock";
    static constexpr const char *socketName = "Plumbrook.socket";

    explicit SingleInstance(QString home, QObject *parent = nullptr);
    ~SingleInstance() override;

    /**
     * Takes the lock, creating the state folder (private to the user) when it is missing, and
     * listens for later copies. Touches nothing when another copy holds the lock.
     */
    Claim claim();

    /** Why the claim was unavailable: what could not be made, and the system's reason. */
    const QString &failure() const { return m_failure; }
    /** Whether the claim was unavailable because the state folder may not be written to. */
    bool failedReadOnly() const { return m_failedReadOnly; }

    /** For a copy that did not get the lock: asks the running one to show its window; true when it did. */
    bool activateRunning(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    /** The local socket of the copy that holds `home` (a full path); empty when there is no place for it. */
    static QString serverName(const QString &home);

Q_SIGNALS:
    /** A later copy asked this one to show its window. */
    void activationRequested();

private:
    void listen();
    void release();
    Claim unavailable(const QString &what, int error);

    QString m_home;
    QString m_lockPath;
    int m_lockFd = -1;
    QString m_failure;
    bool m_failedReadOnly = false;
    QLocalServer *m_server = nullptr;
};

} // namespace plumbrook
