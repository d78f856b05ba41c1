#include "platform/instance/SingleInstance.h"

#include "platform/Logging.h"
#include "platform/files/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plumbrook {

namespace {

const QByteArray activateRequest = QByteArrayLiteral("activate\n");
const QByteArray activateReply = QByteArrayLiteral("shown\n");

/** Whether `path` fits a local socket's address, its terminating zero included. */
bool fitsSocketAddress(const QString &path)
{
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

} // namespace

SingleInstance::SingleInstance(QString home, QObject *parent)
    : QObject(parent)
    , m_home(QDir(home).absolutePath())
{
}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    // The socket goes first: a copy that takes the lock next makes its own under the same name.
    delete m_server;
    m_server = nullptr;
    if (m_lockFd < 0)
        return;
    // Removed while still held: a copy that opens the name after this sees a new file.
    ::unlink(QFile::encodeName(m_lockPath).constData());
    ::close(m_lockFd);
    m_lockFd = -1;
}

QString SingleInstance::serverName(const QString &home)
{
    const QString absolute = QDir(home).absolutePath();
    const QString inHome = absolute + QLatin1Char('/') + QLatin1String(socketName);
    if (fitsSocketAddress(inHome))
        return inHome;
    // A state folder too deep for a socket's address: the user's own runtime folder, by its hash.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return {};
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(absolute), QCryptographicHash::Sha256);
    const QString inRuntime = runtime + QStringLiteral("/plumbrook-") + QString::fromLatin1(digest.toHex().left(24));
    return fitsSocketAddress(inRuntime) ? inRuntime : QString();
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!QFileInfo::exists(m_home)) {
        if (!makeFolders(m_home)) {
            const int error = errno; // the failed call's, the last one makeFolders made
            qCWarning(lcPaths) << "Cannot create" << m_home;
            return unavailable(QStringLiteral("The state folder %1 cannot be made").arg(m_home), error);
        }
        QFile::setPermissions(m_home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    m_lockPath = m_home + QLatin1Char('/') + QLatin1String(lockName);
    const QByteArray path = QFile::encodeName(m_lockPath);
    // Held for the whole run. Nothing is synced to disk: the kernel's lock is the claim, the
    // process number in the file only tells a person who holds it.
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == ELOOP) {
            // A link under the lock's name: replaced by the app's own file, never written through.
            if (::unlink(path.constData()) == 0) {
                qCWarning(lcPaths) << "Replaced the link" << m_lockPath << "by the app's own lock file";
                continue;
            }
        }
        if (fd < 0) {
            const int error = errno;
            qCWarning(lcPaths) << "Cannot make the lock file" << m_lockPath << ::strerror(error);
            return unavailable(QStringLiteral("The lock file %1 cannot be made").arg(m_lockPath), error);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Claim::HeldByAnother;
            qCWarning(lcPaths) << "Cannot lock the state folder" << m_home << ::strerror(error);
            return unavailable(QStringLiteral("The lock file %1 cannot be locked").arg(m_lockPath), error);
        }
        // A copy that was leaving may have removed the name after it was opened here: then the
        // lock is on a file nobody else can find, and the name is tried again.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0 || (::stat(path.constData(), &named) != 0 && errno != ENOENT)) {
            const int error = errno;
            qCWarning(lcPaths) << "Cannot check the lock file" << m_lockPath << ::strerror(error);
            ::close(fd);
            return unavailable(QStringLiteral("The lock file %1 cannot be checked").arg(m_lockPath), error);
        }
        if (held.st_nlink == 0 || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::write(fd, pid.constData(), size_t(pid.size())) != pid.size())
            qCDebug(lcPaths) << "Could not note this process in" << m_lockPath;
        m_lockFd = fd;
        listen();
        return Claim::Acquired;
    }
}

SingleInstance::Claim SingleInstance::unavailable(const QString &what, int error)
{
    m_failure = QStringLiteral("%1 (%2)").arg(what, QString::fromLocal8Bit(::strerror(error)));
    m_failedReadOnly = error == EROFS || error == EACCES || error == EPERM;
    return Claim::Unavailable;
}

void SingleInstance::listen()
{
    const QString name = serverName(m_home);
    if (name.isEmpty()) {
        qCWarning(lcPaths) << "No place for the socket of" << m_home << "- a later copy cannot reach this one";
        return;
    }
    // We hold the lock, so a socket left under this name belongs to a copy that died.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        qCWarning(lcPaths) << "A later copy cannot reach this one:" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == activateRequest) {
                    Q_EMIT activationRequested();
                    socket->write(activateReply);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::activateRunning(std::chrono::milliseconds timeout)
{
    const int ms = int(timeout.count());
    const QString name = serverName(m_home);
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ms))
        return false;
    socket.write(activateRequest);
    if (!socket.waitForBytesWritten(ms))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(ms))
            return false;
    }
    return socket.readLine() == activateReply;
}

} // namespace plumbrook
