/*
 * Runs the export/import screen's work on the thread pool and turns each outcome into a toast and
 * a log line. A backup or an import starts only while m_processing is false and sets it for the
 * whole run; each handler clears it once the toast is set. An import copies the picked file,
 * restores from the copy, then removes it. The worker returns a plain ImportResult, so the UI
 * thread only switches on it. A successful backup leaves its archive in m_backupFileUrl, which the
 * save, open and show-in-folder actions read.
 */
#include "backup/ExportImportViewModel.h"

#include "backup/BackupLogging.h"
#include "foundation/files/DesktopFiles.h"
#include "foundation/files/FileUtility.h"
#include "foundation/ui/FutureHelpers.h"
#include "foundation/wiring/AppContainer.h"
#include "platform/keyvalue/KeyValueStore.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <functional>

namespace plumbrook {

namespace {

// NotCopied is kept apart from NotRestored so that a file that could not be copied gets its own
// title ("Unable to retrieve file info") instead of "Unable to restore".
enum class ImportOutcome {
    Restored,
    NotRestored,
    NotCopied,
};

/** How an import ended: for a refused restore, what the user is told and what is logged. */
struct ImportResult
{
    ImportOutcome outcome = ImportOutcome::NotRestored;
    QString reason;
    QString detail;
};

/** The line under a failed copy's title: only a full disk says more than the title. */
QString reasonOf(const GeneralError &error)
{
    // For a StoreFull cause the error's message becomes the subtitle; for any other cause the
    // subtitle is empty and the toast shows only its title.
    return error.cause == GeneralError::Cause::StoreFull ? error.messageOr(QString()) : QString();
}

} // namespace

// Builds the service over the app container's store and notification center, the app's backup
// locations and the standard key-value store.
ExportImportViewModel::ExportImportViewModel(QObject *parent)
    : ExportImportViewModel(std::make_shared<BackupService>(AppContainer::shared().coreDataContext(), BackupLocations::app(),
                                                            KeyValueStore::standard(), AppContainer::shared().notificationCenter()),
                            parent)
{
}

ExportImportViewModel::ExportImportViewModel(std::shared_ptr<BackupService> service, QObject *parent)
    : BaseViewModel(parent)
    , m_service(std::move(service))
{
}

void ExportImportViewModel::setProcessing(bool processing)
{
    // Returning on an unchanged value keeps processingChanged from firing when nothing changed.
    if (m_processing == processing)
        return;
    m_processing = processing;
    Q_EMIT processingChanged();
}

void ExportImportViewModel::setBackupFileUrl(const QUrl &url)
{
    if (m_backupFileUrl == url)
        return;
    m_backupFileUrl = url;
    Q_EMIT backupFileUrlChanged();
}

void ExportImportViewModel::generateBackup()
{
    // A second tap while work runs does nothing; only one backup or restore runs at a time.
    if (m_processing)
        return;
    setProcessing(true);
    // The worker captures its own copy of the shared pointer, so the service stays alive if the
    // view model is destroyed mid-run.
    auto service = m_service;
    auto future = QtConcurrent::run([service] {
        // Progress goes only to the debug log; the screen shows no progress.
        return service->generateBackup([](double share) { qCDebug(lcBackup) << "Progress:" << share; });
    });
    whenFinished(future, this, [this](const BackupResult &result) {
        if (result) {
            setToastMessage(AlertToastData::complete(QStringLiteral("Backup Generated")));
            // A new value each time, so the share sheet opens again for the same path.
            setBackupFileUrl(QUrl());
            setBackupFileUrl(QUrl::fromLocalFile(result.value()));
        } else {
            AlertToastData toast = AlertToastData::error(QStringLiteral("Unable to backup"));
            toast.subTitle = result.reason();
            setToastMessage(toast);
            // The subtitle comes from reason(), which may be empty; the technical detail goes only
            // to the log.
            qCWarning(lcBackup).noquote() << "Export failed:" << result.error().messageOr(QString());
        }
        // Runs on both paths, after the toast is set.
        setProcessing(false);
    }, BackupResult(TaskResult<QString>::failure()));
}

void ExportImportViewModel::importPickedFile(const QUrl &url)
{
    if (url.isEmpty() || m_processing)
        return;
    // A non-local URL is reported through pickerFailed before processing is set, so no work
    // starts.
    if (!url.isLocalFile()) {
        pickerFailed(QStringLiteral("Not a local file: ") + url.toString());
        return;
    }
    setProcessing(true);
    auto service = m_service;
    auto future = QtConcurrent::run([service, picked = url.toLocalFile()]() -> ImportResult {
        const TaskResult<QString> copy = service->copyPickedArchive(picked);
        if (!copy)
            return {ImportOutcome::NotCopied, reasonOf(copy.error()), copy.error().messageOr(QString())};
        const RestoreResult restored = service->restoreBackup(copy.value());
        // The copy is removed before the result is checked, so it goes whether or not the restore
        // succeeded.
        service->removePickedCopy(copy.value());
        if (!restored)
            return {ImportOutcome::NotRestored, restored.error().reasonText(), restored.error().detail};
        return {ImportOutcome::Restored, QString(), QString()};
    });
    // The value passed after the handler is a failure outcome with this text. If the handler
    // receives it, the user sees "Unable to restore" and processing is cleared.
    const RestoreError unfinished{RestoreError::Reason::Failed, QStringLiteral("the restore did not finish")};
    whenFinished(future, this, [this](const ImportResult &result) {
        switch (result.outcome) {
        case ImportOutcome::Restored:
            setToastMessage(AlertToastData::complete(QStringLiteral("Restore Successful")));
            break;
        case ImportOutcome::NotRestored: {
            // The title stays the same for every refusal; the line under it says why.
            AlertToastData toast = AlertToastData::error(QStringLiteral("Unable to restore"));
            toast.subTitle = result.reason;
            setToastMessage(toast);
            qCWarning(lcBackup).noquote() << "Import failed:" << result.detail;
            break;
        }
        case ImportOutcome::NotCopied: {
            AlertToastData toast = AlertToastData::error(QStringLiteral("Unable to retrieve file info"));
            toast.subTitle = result.reason;
            setToastMessage(toast);
            qCWarning(lcBackup).noquote() << "Error selecting file:" << result.detail;
            break;
        }
        }
        setProcessing(false);
    }, ImportResult{ImportOutcome::NotRestored, unfinished.reasonText(), unfinished.detail});
}

void ExportImportViewModel::pickerFailed(const QString &error)
{
    setToastMessage(AlertToastData::error(QStringLiteral("Unable to retrieve file info")));
    qCWarning(lcBackup).noquote() << "Error selecting file:" << error;
}

void ExportImportViewModel::clearBackupFileUrl()
{
    setBackupFileUrl(QUrl());
}

void ExportImportViewModel::saveBackupCopy(const QUrl &destination)
{
    // Without an archive, or with a non-local destination, nothing is copied and no toast is
    // shown.
    if (m_backupFileUrl.isEmpty() || !destination.isLocalFile())
        return;
    const QString target = destination.toLocalFile();
    // Carries the copy's outcome back to the UI thread; the default Copied{} reads as not saved.
    struct Copied
    {
        bool saved = false;
        QString reason;
    };
    // The source path is taken now, so clearing m_backupFileUrl later does not change the file
    // being copied. processing is not set for this copy.
    auto future = QtConcurrent::run([source = m_backupFileUrl.toLocalFile(), target] {
        Copied copied;
        copied.saved = FileUtility::copyFileReplacing(source, target, &copied.reason);
        return copied;
    });
    whenFinished(future, this, [this, target](const Copied &copied) {
        if (copied.saved) {
            setToastMessage(AlertToastData::complete(QStringLiteral("Saved to ") + FileUtility::displayPath(target)));
        } else {
            qCWarning(lcBackup) << "Unable to save a copy to" << target << copied.reason;
            setToastMessage(desktop::copyFailedToast(QStringLiteral("Unable to save"), target, copied.reason));
        }
    }, Copied{});
}

QUrl ExportImportViewModel::suggestedCopyUrl() const
{
    if (m_backupFileUrl.isEmpty())
        return {};
    // Only the archive's file name is used; its folder does not affect the suggestion.
    return FileUtility::suggestedCopyUrl(QFileInfo(m_backupFileUrl.toLocalFile()).fileName());
}

bool ExportImportViewModel::openBackup()
{
    // The desktopCannotOpen signal is the callback used when the desktop has no application for
    // the file.
    return desktop::openFile(m_backupFileUrl, QStringLiteral("zip archives"), QStringLiteral("backup"),
                             std::bind_front(&ExportImportViewModel::desktopCannotOpen, this));
}

bool ExportImportViewModel::showBackupInFolder()
{
    return desktop::showInFolder(m_backupFileUrl, QStringLiteral("backup"),
                                 std::bind_front(&ExportImportViewModel::desktopCannotOpen, this));
}

} // namespace plumbrook
