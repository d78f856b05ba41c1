#pragma once

#include "backup/RestoreError.h"
#include "backup/ZipArchiveReader.h"
#include "backup/ZipArchiveWriter.h"
#include "backup/ZipDirectory.h"
#include "foundation/ui/TaskResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtPlugin>

namespace plumbrook {

/**
 * What ZipArchiveWriter and ZipArchiveReader need libzip for, kept in a plugin of its own
 * (plumbrook_zip_engine) that is loaded when the first backup or restore needs it, not at start.
 * Blocks: call off the UI thread.
 */
class ZipEngine
{
public:
    virtual ~ZipEngine() = default;

    /** Writes the archive as ZipArchiveWriter::write() says. */
    virtual TaskResult<void> write(const QList<ZipSource> &sources, const QString &archivePath,
                                   const ZipArchiveWriter::Progress &progress, int threads,
                                   const ZipArchiveWriter::WorkerHook &hook, QString *unreadable) = 0;

    /** Whether libzip reads the archive's entries as `directory` places them, entry by entry. */
    virtual RestoreResult checkDirectory(const QString &archivePath, const QList<ZipDirectoryEntry> &directory) = 0;

    /**
     * Reads every file entry whole and checks it as ZipArchiveReader::extract() says, writing
     * entry i to targets[i] (a new file in a folder that exists), or only checking it when that
     * is empty.
     */
    virtual RestoreResult extract(const QString &archivePath, const QList<ZipEntry> &entries,
                                  const QStringList &targets, int threads, const ZipArchiveReader::WorkerHook &hook) = 0;

    /** The plugin's engine, loaded on first use; null (logged) when it cannot be loaded. Thread-safe. */
    static ZipEngine *load();
    /** What a backup or restore says when the engine could not be loaded; the reason is logged. */
    static QString unavailable() { return QStringLiteral("The zip engine could not be loaded"); }
};

} // namespace plumbrook

#define PLUMBROOK_ZIP_ENGINE_IID "org.plumbrook.ZipEngine/3"
Q_DECLARE_INTERFACE(plumbrook::ZipEngine, PLUMBROOK_ZIP_ENGINE_IID)
