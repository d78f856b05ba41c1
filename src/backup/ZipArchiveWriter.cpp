#include "backup/ZipArchiveWriter.h"

#include "backup/BackupLogging.h"
#include "backup/ZipEngine.h"
#include "platform/files/WholeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace plumbrook {

QList<ZipSource> ZipArchiveWriter::filesBelow(const QString &folder, const QString &rootName, const QStringList &skippedTopLevel)
{
    QList<ZipSource> sources;
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile()) {
            if (info.isSymLink())
                qCWarning(lcBackup) << "Not archived (a link):" << info.filePath();
            continue;
        }
        const QString relative = base.relativeFilePath(info.filePath());
        if (skippedTopLevel.contains(relative.section(QLatin1Char('/'), 0, 0)))
            continue;
        sources.append({info.filePath(), rootName + QLatin1Char('/') + relative});
    }
    std::sort(sources.begin(), sources.end(), [](const ZipSource &a, const ZipSource &b) { return a.entryName < b.entryName; });
    return sources;
}

TaskResult<void> ZipArchiveWriter::write(const QList<ZipSource> &sources, const QString &archivePath,
                                         const Progress &progress, int threads, const WorkerHook &hook)
{
    ZipEngine *engine = ZipEngine::load();
    if (!engine)
        return TaskResult<void>::failure(ZipEngine::unavailable());
    if (const TaskResult<void> written = engine->write(sources, archivePath, progress, threads, hook); !written)
        return written;
    // libzip renames its file into place without syncing it: the archive is on the disk only now.
    if (QString error; !syncWrittenFile(archivePath, &error))
        return TaskResult<void>::failure(QStringLiteral("Could not write the archive to the disk: ") + error);
    return TaskResult<void>::success();
}

bool ZipArchiveWriter::isLeftover(const QString &fileName, const QString &archiveName)
{
    if (!fileName.startsWith(archiveName + QLatin1Char('.')))
        return false;
    const QString suffix = fileName.mid(archiveName.size() + 1);
    static const QRegularExpression libzipTemporary(QStringLiteral("^[A-Za-z0-9]{6}$"));
    if (libzipTemporary.match(suffix).hasMatch())
        return true;
    const QLatin1String part("part-");
    if (!suffix.startsWith(part))
        return false;
    const QString uuid = suffix.mid(part.size());
    return uuid.size() == 36 && !QUuid::fromString(uuid).isNull();
}

void ZipArchiveWriter::removeLeftovers(const QString &archivePath)
{
    const QFileInfo archive(archivePath);
    const QDir folder = archive.absoluteDir();
    // Never through a link: what it points at is not the app's.
    if (QFileInfo(folder.path()).isSymLink()) {
        qCWarning(lcBackup) << "The archive's folder is a link; nothing is removed in it:" << folder.path();
        return;
    }
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!isLeftover(name, archive.fileName()))
            continue;
        if (QFile::remove(folder.filePath(name)))
            qCInfo(lcBackup) << "Removed what an interrupted backup left:" << name;
        else
            qCWarning(lcBackup) << "Could not remove what an interrupted backup left:" << name;
    }
}

} // namespace plumbrook
