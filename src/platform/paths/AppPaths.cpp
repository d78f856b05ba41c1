/*
 * Finds the state root (an environment variable, else the platform app-data folder) and prepares
 * it once per process through the static in preparedRoot(), deciding by a marker file whether the
 * folder is the app's own. prepareRoot creates a missing root privately and marks it, accepts an
 * existing marker file, and marks an unmarked folder only when all its entries match the known
 * state names. The path getters build on root(), so the first of them called triggers preparation;
 * temporary() and makeOwnFolder() also replace a link standing where a private folder belongs.
 */
#include "platform/paths/AppPaths.h"

#include "platform/Logging.h"
#include "platform/files/WholeFile.h"
#include "platform/instance/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <unistd.h>

namespace plumbrook {

namespace {

// Mode 0700: read, write and enter for the owner, nothing for group or others.
constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString resolveRoot()
{
    // An empty variable counts as unset; a relative value is made absolute against the current
    // folder.
    const QString fromEnvironment = qEnvironmentVariable(AppPaths::homeVariable);
    if (!fromEnvironment.isEmpty())
        return QDir(fromEnvironment).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

/** Makes a missing folder private to the user; an existing one keeps its mode. */
bool makePrivateDirectory(const QString &path)
{
    // QFileInfo follows links, so a link to a folder also returns true here, with the mode left
    // unchanged.
    if (QFileInfo(path).isDir())
        return true;
    if (!makeFolders(path)) {
        qCWarning(lcPaths) << "Cannot create" << path;
        return false;
    }
    // Failing to set the mode counts as failure even though the folder now exists.
    if (!QFile::setPermissions(path, ownerOnly)) {
        qCWarning(lcPaths) << "Cannot make" << path << "private";
        return false;
    }
    return true;
}

/** Whether every entry of `path` (hidden ones included) has one of `names`. */
bool holdsOnly(const QString &path, const QSet<QString> &names)
{
    // Hidden and system entries are listed too, so a dotfile or special file also fails the check.
    const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (!names.contains(entry))
            return false;
    }
    return true;
}

/** A state written before the marker existed: nothing but the app's own entries. */
bool looksLikeOwnState(const QString &path)
{
    static const QSet<QString> rootNames = {
        QStringLiteral("Documents"),        QStringLiteral("tmp"),
        QStringLiteral("Tarnwick.sqlite"),  QStringLiteral("Tarnwick.sqlite-wal"),
        QStringLiteral("Tarnwick.sqlite-shm"), QStringLiteral("Tarnwick.sqlite-journal"),
        QStringLiteral("preferences.json"), QStringLiteral("preferences.json.unreadable"),
        QLatin1String(AppPaths::lockName), QLatin1String(SingleInstance::socketName),
    };
    static const QSet<QString> documentNames = {
        QStringLiteral("images"), QStringLiteral("thumb"), QStringLiteral("annotations"),
        QStringLiteral("appImages"), QStringLiteral("database"),
    };
    // An empty folder passes both checks, so a fresh empty root gets marked.
    if (!holdsOnly(path, rootNames))
        return false;
    const QFileInfo documents(path + QStringLiteral("/Documents"));
    if (!documents.exists())
        return true;
    // Documents must be a real folder, not a link, and hold only known names.
    return documents.isDir() && !documents.isSymLink() && holdsOnly(documents.filePath(), documentNames);
}

bool writeMarker(const QString &markerPath)
{
    QFile marker(markerPath);
    // NewOnly fails when anything already has the marker's name, such as a link, so nothing there
    // is overwritten and the root is not counted as own.
    if (!marker.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCWarning(lcPaths) << "Cannot mark the state folder:" << marker.errorString();
        return false;
    }
    marker.write("Plumbrook keeps its state in this folder.\n");
    return true;
}

struct Root
{
    QString path;
    bool own = false;
};

const Root &preparedRoot()
{
    // Runs once, on the first call from any thread; later calls reuse the result, so changing the
    // environment afterwards affects rootLocation() but not root().
    static const Root root = [] {
        Root prepared{resolveRoot(), false};
        prepared.own = AppPaths::prepareRoot(prepared.path);
        return prepared;
    }();
    return root;
}

} // namespace

bool AppPaths::prepareRoot(const QString &path)
{
    const QString markerPath = path + QLatin1Char('/') + QLatin1String(markerName);
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!makePrivateDirectory(path))
            return false;
        return writeMarker(markerPath);
    }
    if (!info.isDir())
        return false;
    const QFileInfo marker(markerPath);
    // A link with the marker's name does not count; the folder then goes through the content
    // check.
    if (marker.isFile() && !marker.isSymLink())
        return true;
    if (looksLikeOwnState(path))
        return writeMarker(markerPath);
    qCWarning(lcPaths) << "The state folder" << path
                       << "holds files that are not the app's: the launch cleanup will leave its files alone";
    return false;
}

// Resolves afresh on each call and creates nothing, unlike root().
QString AppPaths::rootLocation()
{
    return resolveRoot();
}

QString AppPaths::root()
{
    return preparedRoot().path;
}

bool AppPaths::isOwnHome()
{
    return preparedRoot().own;
}

QString AppPaths::documents()
{
    return root() + QStringLiteral("/Documents");
}

QString AppPaths::temporary()
{
    // Made once per process; makeOwnFolder's result is not kept, and ensureCreated checks
    // afterwards that the folder exists.
    static const QString path = [] {
        const QString resolved = root() + QStringLiteral("/tmp");
        makeOwnFolder(resolved);
        return resolved;
    }();
    return path;
}

bool AppPaths::makeOwnFolder(const QString &path)
{
    const QFileInfo info(path);
    // Checked before exists() because QFileInfo follows links: a link to a folder would otherwise
    // pass as a folder and be kept.
    if (info.isSymLink()) {
        // Removing the link leaves what it points at as it is.
        if (::unlink(QFile::encodeName(path).constData()) != 0) {
            qCWarning(lcPaths) << "Cannot remove the link" << path << "in place of the app's own folder";
            return false;
        }
        qCWarning(lcPaths) << "A link stood in place of the app's own folder" << path << "- replaced by a folder";
    } else if (info.exists() && !info.isDir()) {
        qCWarning(lcPaths) << "Something that is not a folder stands in place of" << path;
        return false;
    }
    return makePrivateDirectory(path);
}

QString AppPaths::storeFile()
{
    return root() + QStringLiteral("/Tarnwick.sqlite");
}

QString AppPaths::keyValueFile()
{
    return root() + QStringLiteral("/preferences.json");
}

QString AppPaths::restoreJournal()
{
    return root() + QStringLiteral("/restore.journal");
}

bool AppPaths::ensureCreated()
{
    // All three are computed before combining, so each folder is attempted even when an earlier
    // one failed.
    const bool rootOk = QDir(root()).exists();
    const bool documentsOk = makeFolders(documents());
    const bool temporaryOk = QDir(temporary()).exists();
    return rootOk && documentsOk && temporaryOk;
}

} // namespace plumbrook
