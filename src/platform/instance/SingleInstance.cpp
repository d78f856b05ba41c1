#include "platform/instance/SingleInstance.h"

#include "platform/Logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace plumbrook {

namespace {

const QByteArray activateRequest = QByteArrayLiteral("activate\n");
const QByteArray activateReply = QByteArrayLiteral("shown\n");

} // namespace

SingleInstance::SingleInstance(QString home, QObject *parent)
    : QObject(parent)
    , m_home(QDir(home).absolutePath())
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &home)
{
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(QDir(home).absolutePath()), QCryptographicHash::Sha256);
    return QStringLiteral("plumbrook-") + QString::fromLatin1(digest.toHex().left(24));
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!QFileInfo::exists(m_home)) {
        if (!QDir().mkpath(m_home)) {
            qCWarning(lcPaths) << "Cannot create" << m_home;
            return Claim::Unavailable;
        }
        QFile::setPermissions(m_home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    m_lock = std::make_unique<QLockFile>(m_home + QLatin1Char('/') + QLatin1String(lockName));
    // Held for the whole run: only a dead holder makes a lock stale, never its age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return Claim::Acquired;
    }
    const QLockFile::LockError error = m_lock->error();
    m_lock.reset();
    if (error == QLockFile::LockFailedError)
        return Claim::HeldByAnother;
    qCWarning(lcPaths) << "Cannot lock the state folder" << m_home << "error" << int(error);
    return Claim::Unavailable;
}

void SingleInstance::listen()
{
    const QString name = serverName(m_home);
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
    QLocalSocket socket;
    socket.connectToServer(serverName(m_home));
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
