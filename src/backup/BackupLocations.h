#pragma once

#include <QString>

namespace plumbrook {

/**
 * Where the backup and the restore work: the live Documents folder, store file and settings file,
 * the private temporary folder (archive, staging), and the journal that a restore keeps while it
 * swaps.
 * Staging lives beside Documents on the same file system, so the swap is made of renames.
 */
struct BackupLocations
{
    QString documents;
    QString temporary;
    /** The live store file; empty for an in-memory store. */
    QString storeFile;
    /** The key-value store's file, whose user settings a backup carries. */
    QString preferencesFile;
    QString journalFile;

    /** The app's own places, under AppPaths. */
    static BackupLocations app();

    /** Held while a backup or a restore runs, so that a second copy of the app leaves them alone. */
    QString lockFile() const { return journalFile + QStringLiteral(".lock"); }

    /** The folder that holds the store's state (the journal's); empty without a journal. */
    QString stateFolder() const;

    /** temporary/backup */
    QString archiveFolder() const;
    /** temporary/backup/PlumbrookBackup.zip */
    QString archivePath() const;

    static constexpr const char *archiveFolderName = "backup";
    static constexpr const char *archiveFileName = "PlumbrookBackup.zip";
};

} // namespace plumbrook
