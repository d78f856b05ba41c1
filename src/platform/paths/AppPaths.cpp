#include "platform/paths/AppPaths.h"

#include "platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace plumbrook {

namespace {

constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString resolveRoot()
{
    const QString fromEnvironment = qEnvironmentVariable(AppPaths::homeVariable);
    if (!fromEnvironment.isEmpty())
        return QDir(fromEnvironment).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool makePrivateDirectory(const QString &path)
{
    QDir dir(path);
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
        qCWarning(lcPaths) << "Cannot create" << path;
        return false;
    }
    if (!QFile::setPermissions(path, ownerOnly)) {
        qCWarning(lcPaths) << "Cannot make" << path << "private";
        return false;
    }
    return true;
}

} // namespace

QString AppPaths::root()
{
    static const QString path = [] {
        const QString resolved = resolveRoot();
        makePrivateDirectory(resolved);
        return resolved;
    }();
    return path;
}

QString AppPaths::documents()
{
    return root() + QStringLiteral("/Documents");
}

QString AppPaths::temporary()
{
    static const QString path = [] {
        const QString resolved = root() + QStringLiteral("/tmp");
        makePrivateDirectory(resolved);
        return resolved;
    }();
    return path;
}

QString AppPaths::storeFile()
{
    return root() + QStringLiteral("/Tarnwick.sqlite");
}

QString AppPaths::keyValueFile()
{
    return root() + QStringLiteral("/preferences.json");
}

bool AppPaths::ensureCreated()
{
    const bool rootOk = QDir(root()).exists();
    const bool documentsOk = QDir().mkpath(documents());
    const bool temporaryOk = QDir(temporary()).exists();
    return rootOk && documentsOk && temporaryOk;
}

} // namespace plumbrook
