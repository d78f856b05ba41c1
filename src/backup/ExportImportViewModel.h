#pragma once

#include "backup/BackupService.h"
#include "foundation/ui/BaseViewModel.h"

#include <QUrl>
#include <QtQmlIntegration>

#include <memory>

namespace plumbrook {

/**
 * The export/import screen's work: makes the backup archive and publishes its URL for the share
 * sheet, restores from a picked archive, and reports each outcome as a toast. The work runs on
 * the thread pool; `processing` is true from the start until the outcome is shown, and the
 * screen is disabled meanwhile, so one backup or restore runs at a time. Work outlives the view
 * model; its outcome is then dropped.
 */
// Base named in full: the QML type registrar resolves another module's class only by its full name.
class ExportImportViewModel : public plumbrook::BaseViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
    /** The archive of the last successful backup; empty when there is none to share. */
    Q_PROPERTY(QUrl backupFileUrl READ backupFileUrl NOTIFY backupFileUrlChanged)
    /** Where "Save a Copy…" first offers to put the archive: its own name in the user's Documents. */
    Q_PROPERTY(QUrl suggestedCopyUrl READ suggestedCopyUrl NOTIFY backupFileUrlChanged)

public:
    /** Over the app's store and places. */
    explicit ExportImportViewModel(QObject *parent = nullptr);
    ExportImportViewModel(std::shared_ptr<BackupService> service, QObject *parent = nullptr);

    bool processing() const { return m_processing; }
    QUrl backupFileUrl() const { return m_backupFileUrl; }
    QUrl suggestedCopyUrl() const;

    /** Starts a backup: "Backup Generated" and the archive's URL, or "Unable to backup". */
    Q_INVOKABLE void generateBackup();
    /**
     * The archive picker's file: copied into the temporary folder, then restored from. An empty
     * URL (nothing picked) does nothing. "Restore Successful", "Unable to restore", or "Unable
     * to retrieve file info" when the file cannot be copied.
     */
    Q_INVOKABLE void importPickedFile(const QUrl &url);
    /** The archive picker failed. */
    Q_INVOKABLE void pickerFailed(const QString &error);
    /** The share sheet was dismissed. */
    Q_INVOKABLE void clearBackupFileUrl();

    /**
     * Share: a copy of the archive at `destination` (a local file URL), made off the UI thread;
     * a toast says where it went, or that it failed.
     */
    Q_INVOKABLE void saveBackupCopy(const QUrl &destination);
    /** Share: the archive opened with the desktop's application for zip files. */
    Q_INVOKABLE bool openBackup();
    /** Share: the archive's folder opened in the file manager. */
    Q_INVOKABLE bool showBackupInFolder();

Q_SIGNALS:
    void processingChanged();
    void backupFileUrlChanged();
    /** The desktop has nothing to open the archive or its folder with: tell the user where it is. */
    void desktopCannotOpen(const QString &title, const QString &message, const QString &location);

private:
    void setProcessing(bool processing);
    void setBackupFileUrl(const QUrl &url);

    std::shared_ptr<BackupService> m_service;
    bool m_processing = false;
    QUrl m_backupFileUrl;
};

} // namespace plumbrook
