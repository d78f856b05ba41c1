#include "backup/ZipArchiveWriter.h"

#include "backup/BackupLogging.h"
#include "backup/ZipEngine.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WholeFileLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace plumbrook {

namespace {

/** Whether the folder `real` is `folder` or holds it; both are real paths. */
bool holds(const QString &real, const QString &folder)
{
    return folder == real || folder.startsWith(real.endsWith(QLatin1Char('/')) ? real : real + QLatin1Char('/'));
}

/**
 * Adds the files of the folder at `path` under `entryPrefix`, through the user's links.
 * `realAncestors` holds the real paths of the folders on the way down: a link to one of them,
 * or to a folder that holds one, would loop (or archive the disk), and is not followed. Nor is a
 * link to a folder within one of `closed`, or that holds one.
 */
void collectFiles(const QString &path, const QString &entryPrefix, QStringList &realAncestors, const QStringList &closed,
                  const QStringList &skipped, QList<ZipSource> &sources)
{
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                          QDir::NoSort);
    if (entries.isEmpty() && !QFileInfo(path).isReadable())
        qCWarning(lcBackup) << "Not archived (the folder cannot be read):" << path;
    for (const QFileInfo &info : entries) {
        if (skipped.contains(info.fileName()))
            continue;
        const QString entryName = entryPrefix + QLatin1Char('/') + info.fileName();
        // isDir() and isFile() look through links: what a link holds is archived as if it were here.
        if (info.isDir()) {
            const QString real = info.canonicalFilePath();
            if (std::any_of(realAncestors.cbegin(), realAncestors.cend(), [&real](const QString &folder) { return holds(real, folder); })) {
                qCWarning(lcBackup) << "Not archived (a link to a folder that holds it):" << info.filePath();
                continue;
            }
            if (std::any_of(closed.cbegin(), closed.cend(), [&real](const QString &folder) { return holds(real, folder) || holds(folder, real); })) {
                qCWarning(lcBackup) << "Not archived (a link into the app's own working folders):" << info.filePath();
                continue;
            }
            realAncestors.append(real);
            collectFiles(info.filePath(), entryName, realAncestors, closed, {}, sources);
            realAncestors.removeLast();
        } else if (info.isFile()) {
            // A write still under way, or cut off: the file it makes is archived once it is in place.
            if (isTemporaryName(info.fileName()))
                continue;
            sources.append({info.filePath(), entryName});
        } else if (info.isSymLink()) {
            qCWarning(lcBackup) << "Not archived (a link to nothing):" << info.filePath();
        }
        // Pipes, sockets and devices hold no data of the app's.
    }
}

} // namespace

QList<ZipSource> ZipArchiveWriter::filesBelow(const QString &folder, const QString &rootName, const QStringList &skippedTopLevel,
                                              const QString &stateFolder, const QString &workingFolder)
{
    QList<ZipSource> sources;
    QStringList realAncestors{QFileInfo(folder).canonicalFilePath()};
    // Documents may be a link to another disk: the state folder is not on the way down then.
    if (const QString state = QFileInfo(stateFolder).canonicalFilePath(); !stateFolder.isEmpty() && !state.isEmpty())
        realAncestors.append(state);
    QStringList closed;
    if (const QString working = QFileInfo(workingFolder).canonicalFilePath(); !workingFolder.isEmpty() && !working.isEmpty())
        closed.append(working);
    collectFiles(folder, rootName, realAncestors, closed, skippedTopLevel, sources);
    std::sort(sources.begin(), sources.end(), [](const ZipSource &a, const ZipSource &b) { return a.entryName < b.entryName; });
    return sources;
}

TaskResult<void> ZipArchiveWriter::write(const QList<ZipSource> &sources, const QString &archivePath,
                                         const Progress &progress, int threads, const WorkerHook &hook, QString *unreadable)
{
    ZipEngine *engine = ZipEngine::load();
    if (!engine)
        return TaskResult<void>::failure(ZipEngine::unavailable());
    // libzip writes its own temporary file beside the path it is given ("<path>.XXXXXX") and
    // renames it to that path: given the writer's temporary name, both carry the app's hidden
    // name, which no person gives a file.
    const QString written = QFile::decodeName(temporaryNameFor(QFile::encodeName(archivePath)));
    if (const TaskResult<void> made = engine->write(sources, written, progress, threads, hook, unreadable); !made)
        return made;
    if (QString error; !placeWrittenFile(written, archivePath, &error))
        return TaskResult<void>::failure(QStringLiteral("Could not write the archive to the disk: ") + error);
    return TaskResult<void>::success();
}

void ZipArchiveWriter::removeLeftovers(const QString &archivePath)
{
    const QDir folder = QFileInfo(archivePath).absoluteDir();
    // Never through a link: what it points at is not the app's.
    if (QFileInfo(folder.path()).isSymLink()) {
        qCWarning(lcBackup) << "The archive's folder is a link; nothing is removed in it:" << folder.path();
        return;
    }
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!isTemporaryName(name))
            continue;
        if (QFile::remove(folder.filePath(name)))
            qCInfo(lcBackup) << "Removed what an interrupted backup left:" << name;
        else
            qCWarning(lcBackup) << "Could not remove what an interrupted backup left:" << name;
    }
}

} // namespace plumbrook
