/*
 * Root object of the zip engine plugin: Q_PLUGIN_METADATA and Q_INTERFACES expose it under the
 * ZipEngine interface id, so a loader asking for that id gets this object. write is defined in
 * ZipWriting.cpp; checkDirectory and extract are defined in ZipReading.cpp.
 */
#pragma once

#include "backup/ZipEngine.h"

#include <QObject>

namespace plumbrook {

/** The zip engine plugin's root object: libzip for the archive's records, zlib for the data. */
class ZipEnginePlugin : public QObject, public ZipEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PLUMBROOK_ZIP_ENGINE_IID)
    Q_INTERFACES(plumbrook::ZipEngine)

public:
    TaskResult<void> write(const QList<ZipSource> &sources, const QString &archivePath,
                           const ZipArchiveWriter::Progress &progress, int threads,
                           const ZipArchiveWriter::WorkerHook &hook, QString *unreadable) override;
    RestoreResult checkDirectory(const QString &archivePath, const QList<ZipDirectoryEntry> &directory) override;
    RestoreResult extract(const QString &archivePath, const QList<ZipEntry> &entries,
                          const QStringList &targets, int threads, const ZipArchiveReader::WorkerHook &hook) override;
};

} // namespace plumbrook
