/*
 * Runs one report from record to saved PDF. start() loads the print template and, meanwhile,
 * prepares the pictures on the thread pool; once both are ready, the print job renders the
 * prepared record. onPrinted then stamps page footers and writes the file off the UI thread, and
 * onSaved publishes the file's URLs. Progress and stage are the state the screen watches:
 * Preparing becomes Rendering once progress reaches 1 and a prepared record exists, and fail ends
 * any step in Failed. A shared atomic flag lets the destructor or clearTemporaryImages tell a
 * running preparation to stop.
 */
#include "report/ReportPreviewViewModel.h"

#include "foundation/files/DesktopFiles.h"
#include "foundation/files/FileUtility.h"
#include "foundation/settings/Preference.h"
#include "foundation/ui/FutureHelpers.h"
#include "foundation/wiring/AppContainer.h"
#include "photos/AnnotatedRendering.h"
#include "platform/files/WholeFile.h"
#include "report/ReportFiles.h"
#include "report/ReportPrinting.h"
#include "report/record/ReportLogging.h"
#include "report/record/ReportTemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <functional>

namespace plumbrook {

namespace {

/** The report pictures' own pool, so the preparation's waiting never starves them. */
QThreadPool *picturePool()
{
    // Created once on first use and never deleted; it keeps at least two threads even where the
    // ideal count is one, and idle threads exit after ten seconds.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        made->setExpiryTimeout(10000);
        return made;
    }();
    return pool;
}

// What the background save hands back to the UI thread; the path comes back unchanged whether or
// not the write worked.
struct SaveResult
{
    bool saved = false;
    QString path;
};

// Gives false when stamping finds no PDF in the printed bytes or when the file cannot be written;
// it runs on a pool thread.
SaveResult stampAndWrite(const ReportPrinting &printing, const QByteArray &printed, const QString &path)
{
    const std::optional<QByteArray> stamped = printing.withPageFooters(printed);
    if (!stamped)
        return {false, path};
    if (!writeWholeFile(path, *stamped))
        return {false, path};
    return {true, path};
}

} // namespace

ReportPreviewViewModel::ReportPreviewViewModel(QObject *parent)
    : ReportPreviewViewModel(AppContainer::shared().preference(), AppContainer::shared().fileUtility(), parent)
{
}

ReportPreviewViewModel::ReportPreviewViewModel(Preference &preference, const FileUtility &files, QObject *parent)
    : BaseViewModel(parent)
    , m_htmTemplateFileName(StorageKeys::reportTemplateName, QString::fromLatin1(defaultTemplateName))
    , m_preference(preference)
    , m_folders(report::PictureFolders::of(files))
    , m_annotate(report::defaultAnnotationRenderer())
{
    // A stored template that no longer exists is replaced for this view model only, since nothing
    // here rewrites the preference, and the user is told by both log and toast.
    bool fellBack = false;
    const QString stored = m_htmTemplateFileName.value().value_or(QString());
    m_templateFilename = usableTemplate(stored, &fellBack);
    if (fellBack) {
        qCWarning(lcReport) << "Report template" << stored << "not found; the default one is used";
        presentToast(QStringLiteral("Report template \"%1\" not found: the default template was used").arg(stored));
    }
}

// Falls back only when all three hold: the stored name is not already the default, no path is
// found for it, and a path is found for the default. If both are missing, the stored name is kept
// and the print job reports the missing template later.
QString ReportPreviewViewModel::usableTemplate(const QString &stored, bool *fellBack)
{
    const QString fallback = QString::fromLatin1(defaultTemplateName);
    // A template that was removed, or a name edited by hand, would fail every report.
    const bool useFallback = stored != fallback && reportTemplatePath(stored).isEmpty()
        && !reportTemplatePath(fallback).isEmpty();
    // fellBack may be null when the caller only wants the name.
    if (fellBack)
        *fellBack = useFallback;
    return useFallback ? fallback : stored;
}

// The flag is shared with the worker lambda, so raising it stays valid even while the preparation
// outlives this object.
ReportPreviewViewModel::~ReportPreviewViewModel()
{
    // Leaving the screen: nothing will show the pictures any more.
    m_cancelled->store(true);
    // Pictures are only written after start(), so before it there is nothing to delete.
    if (m_started)
        report::clearTemporaryImages(m_folders.temporary);
}

void ReportPreviewViewModel::start(const ReportDataModel &data)
{
    // Repeat calls are ignored, so QML invoking start again cannot launch a second preparation or
    // print job.
    if (m_started)
        return;
    m_started = true;
    m_projectName = data.projectName;

    QPointer<ReportPreviewViewModel> self(this);
    auto progress = [self](int finished, int total) {
        // A total of zero gives 0 rather than dividing by zero; for example, 3 of 8 pictures gives
        // 0.375.
        const float value = total > 0 ? float(finished) / float(total) : 0.0f;
        // Posted to the application object rather than to this, so the lambda still runs after
        // destruction and the QPointer check decides. Once progress is savingProgress (2), the <=
        // 1 test keeps late picture updates from pulling it back.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, value] {
                // Updates can arrive out of order from parallel pictures: progress only rises.
                if (self && value > self->m_progress && self->m_progress <= 1.0f)
                    self->setProgress(value);
            },
            Qt::QueuedConnection);
    };
    // The template loads (and the web engine starts) while the pictures are being made.
    ReportPrinting *printing = ReportPrinting::load();
    // load() caches its result, null included, so a plugin that failed to load fails every later
    // report too.
    if (!printing) {
        fail(QStringLiteral("Unable to create the report"));
        return;
    }
    // The callbacks capture a raw this; the job that calls them is owned by m_printJob and so does
    // not outlive this view model.
    m_printJob = printing->newJob(
        {m_folders.temporary}, [this](const QByteArray &pdf) { onPrinted(pdf); },
        [this](const QString &message) { fail(message); });
    m_printJob->load(m_templateFilename);
    // load can report failure synchronously, for example when the template is not found, calling
    // fail before returning; the preparation is then never started.
    if (m_stage == Stage::Failed)
        return;

    // Everything the worker needs is copied in by value, including the shared cancel flag, so it
    // reads no member of this object.
    QFuture<std::optional<ReportDataModel>> preparation = QtConcurrent::run(
        [data, folders = m_folders, annotate = m_annotate, progress, cancelled = m_cancelled, scale = pictureScale()] {
            return report::prepareReportData(data, folders, annotate, progress, *cancelled, picturePool(), scale);
        });
    whenFinished(preparation, this, [this](std::optional<ReportDataModel> prepared) {
        // Only a cancelled preparation gives no record; anything else that ends without one failed.
        if (!prepared && !m_cancelled->load()) {
            fail(QStringLiteral("Unable to prepare the report"));
            return;
        }
        onPrepared(std::move(prepared));
    }, std::optional<ReportDataModel>{});
}

void ReportPreviewViewModel::onPrepared(std::optional<ReportDataModel> prepared)
{
    if (!prepared || m_stage == Stage::Failed)
        return; // cancelled, or the template failed: nothing shows the report any more
    m_prepared = std::move(prepared);
    // Pictures the preparation did not produce are dropped from the record before printing; the
    // returned list feeds the toast shown when the report is ready.
    const report::MissingPictures missing = report::dropUnpreparedPictures(*m_prepared, m_folders.temporary);
    if (!missing.isEmpty()) {
        m_missingPictures = missingPicturesMessage(*m_prepared, missing);
        qCWarning(lcReport).noquote() << m_missingPictures;
    }
    // Queued progress updates may still be in flight. If progress has not reached 1 yet,
    // setProgress makes the switch to Rendering when it does, because m_prepared is now set.
    if (m_progress >= 1.0f)
        setStage(Stage::Rendering);
    if (m_printJob)
        m_printJob->print(*m_prepared);
}

void ReportPreviewViewModel::onPrinted(const QByteArray &pdf)
{
    // Setting progress to 2 first makes progressText read "Saving generated report" by the time
    // the stage change is seen.
    setProgress(savingProgress);
    setStage(Stage::Saving);

    // Each report of the same project is written under the same file name in the temporary folder,
    // which is why previewUrl later adds a unique query.
    const QString path = QDir(m_folders.temporary).filePath(report::reportPdfFileName(m_projectName));
    // The job came from the plugin, so it is loaded.
    const ReportPrinting *printing = ReportPrinting::load();
    // The plugin pointer is a process-wide static, so it stays valid for the background task even
    // if this view model goes away.
    QFuture<SaveResult> saving =
        QtConcurrent::run([printing, pdf, path] { return stampAndWrite(*printing, pdf, path); });
    whenFinished(saving, this, [this](const SaveResult &result) { onSaved(result.saved, result.path); }, SaveResult{false, path});
}

void ReportPreviewViewModel::onSaved(bool saved, const QString &path)
{
    if (!saved) {
        qCWarning(lcReport) << "Failed to write PDF to temporary file";
        fail(QStringLiteral("Unable to save pdf"));
        return;
    }
    // shareLinkUrl is the plain file used for sharing and copying; only the preview URL carries
    // the query.
    m_shareLinkUrl = QUrl::fromLocalFile(path);
    m_previewUrl = m_shareLinkUrl;
    m_previewUrl.setQuery(QStringLiteral("v=") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    setStage(Stage::Ready);
    // Said with the pages, where the user sees what is missing.
    if (!m_missingPictures.isEmpty())
        setToastMessage(AlertToastData::regular(m_missingPictures));
}

void ReportPreviewViewModel::fail(const QString &message)
{
    // The text is set before the stage changes because failureText is notified by stageChanged, so
    // readers of that signal must already see the message.
    m_failureText = message;
    setToastMessage(AlertToastData::regular(message));
    setStage(Stage::Failed);
}

QString ReportPreviewViewModel::progressLabel(float progress)
{
    // The saving value is tested first, since 2 would otherwise be labelled as rendering. Below 1
    // the share is truncated, so 0.999 gives "99%", and a negative value shows 0%.
    if (progress == savingProgress)
        return QStringLiteral("Saving generated report");
    if (progress >= 1.0f)
        return QStringLiteral("Rendering preview");
    const int percent = int(std::trunc(double(progress) * 100.0));
    return QStringLiteral("Preparing annotations: %1%").arg(std::max(0, percent));
}

QString ReportPreviewViewModel::missingPicturesMessage(const ReportDataModel &data, const report::MissingPictures &missing)
{
    // The logo and the signature by the names their settings rows carry, before the issues.
    QStringList all;
    if (missing.companyLogo)
        all.append(QStringLiteral("Company Logo"));
    if (missing.userSignature)
        all.append(QStringLiteral("Signature"));
    // Issues are named by title when it has non-blank text, else by one-based position; for
    // example, untitled index 4 gives "Issue 5".
    for (const int place : missing.issues) {
        const std::optional<QString> &title = data.issues.at(place).title;
        all.append(title && !title->trimmed().isEmpty() ? *title : QStringLiteral("Issue %1").arg(place + 1));
    }
    // With five names missing, the message lists the first three joined by commas, followed by "
    // and 2 more".
    constexpr int named = 3;
    QString list = all.mid(0, named).join(QStringLiteral(", "));
    if (all.size() > named)
        list += QStringLiteral(" and %1 more").arg(all.size() - named);
    return QStringLiteral("Pictures missing for: ") + list;
}

QString ReportPreviewViewModel::progressText() const
{
    return progressLabel(m_progress);
}

QString ReportPreviewViewModel::fileName() const
{
    // Empty until onSaved runs, so the screen gets no name for a report not yet written.
    return m_shareLinkUrl.isEmpty() ? QString() : QFileInfo(m_shareLinkUrl.toLocalFile()).fileName();
}

QUrl ReportPreviewViewModel::suggestedCopyUrl() const
{
    return m_shareLinkUrl.isEmpty() ? QUrl() : FileUtility::suggestedCopyUrl(fileName());
}

void ReportPreviewViewModel::setProgress(float progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
    // Rendering needs both full progress and a prepared record; whichever arrives last triggers
    // the switch, here or in onPrepared.
    if (m_progress >= 1.0f && m_stage == Stage::Preparing && m_prepared)
        setStage(Stage::Rendering);
}

void ReportPreviewViewModel::setStage(Stage stage)
{
    if (m_stage == stage)
        return;
    m_stage = stage;
    Q_EMIT stageChanged();
}

void ReportPreviewViewModel::markShared()
{
    m_preference.isPDFShared = true;
}

bool ReportPreviewViewModel::saveCopy(const QUrl &target)
{
    // Refused before any copy when no report has been saved yet or the chosen URL is not a local
    // file.
    if (m_shareLinkUrl.isEmpty() || !target.isLocalFile()) {
        presentToast(QStringLiteral("Unable to save a copy"));
        return false;
    }
    QString reason;
    // An existing file at the target is replaced; the reason from a failed copy goes into both the
    // log and the toast.
    if (!FileUtility::copyFileReplacing(m_shareLinkUrl.toLocalFile(), target.toLocalFile(), &reason)) {
        qCWarning(lcReport) << "Unable to save a copy to" << target.toLocalFile() << reason;
        setToastMessage(desktop::copyFailedToast(QStringLiteral("Unable to save a copy"), target.toLocalFile(), reason));
        return false;
    }
    setToastMessage(AlertToastData::complete(QStringLiteral("Saved to ") + FileUtility::displayPath(target.toLocalFile())));
    return true;
}

bool ReportPreviewViewModel::openReport()
{
    // bind_front turns the desktopCannotOpen signal into the callback, so a desktop with no
    // handler emits it with the title, message and location.
    return desktop::openFile(m_shareLinkUrl, QStringLiteral("PDF files"), QStringLiteral("report"),
                             std::bind_front(&ReportPreviewViewModel::desktopCannotOpen, this));
}

bool ReportPreviewViewModel::showInFolder()
{
    return desktop::showInFolder(m_shareLinkUrl, QStringLiteral("report"),
                                 std::bind_front(&ReportPreviewViewModel::desktopCannotOpen, this));
}

void ReportPreviewViewModel::clearTemporaryImages()
{
    // The flag is raised first, so a preparation still running is told to stop before its folder
    // is emptied.
    m_cancelled->store(true);
    report::clearTemporaryImages(m_folders.temporary);
}

} // namespace plumbrook
