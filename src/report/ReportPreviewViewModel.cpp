#include "report/ReportPreviewViewModel.h"

#include "foundation/files/FileUtility.h"
#include "foundation/settings/Preference.h"
#include "foundation/ui/FutureHelpers.h"
#include "foundation/wiring/AppContainer.h"
#include "report/ReportFiles.h"
#include "report/ReportFooters.h"
#include "report/ReportLogging.h"
#include "report/ReportPrinter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace plumbrook {

namespace {

/** The report pictures' own pool, so the preparation's waiting never starves them. */
QThreadPool *picturePool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        made->setExpiryTimeout(10000);
        return made;
    }();
    return pool;
}

struct SaveResult
{
    bool saved = false;
    QString path;
};

SaveResult stampAndWrite(const QByteArray &printed, const QString &path)
{
    const std::optional<QByteArray> stamped = report::stampPageFooters(printed);
    if (!stamped)
        return {false, path};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*stamped) != stamped->size() || !file.commit())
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
    , m_htmTemplateFileName(StorageKeys::reportTemplateName, QStringLiteral("modern"))
    , m_templateFilename(m_htmTemplateFileName.value().value_or(QString()))
    , m_preference(preference)
    , m_folders(report::PictureFolders::of(files))
    , m_annotate(report::defaultAnnotationRenderer())
{
}

ReportPreviewViewModel::~ReportPreviewViewModel()
{
    // Leaving the screen: nothing will show the pictures any more.
    m_cancelled->store(true);
    if (m_started)
        report::clearTemporaryImages(m_folders.temporary);
}

void ReportPreviewViewModel::start(const ReportDataModel &data)
{
    if (m_started)
        return;
    m_started = true;
    m_projectName = data.projectName;

    QPointer<ReportPreviewViewModel> self(this);
    auto progress = [self](int finished, int total) {
        const float value = total > 0 ? float(finished) / float(total) : 0.0f;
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
    m_printer = new ReportPrinter({m_folders.temporary}, this);
    connect(m_printer, &ReportPrinter::printed, this, &ReportPreviewViewModel::onPrinted);
    connect(m_printer, &ReportPrinter::failed, this, &ReportPreviewViewModel::fail);
    m_printer->load(m_templateFilename);
    if (m_stage == Stage::Failed)
        return;

    QFuture<std::optional<ReportDataModel>> preparation = QtConcurrent::run(
        [data, folders = m_folders, annotate = m_annotate, progress, cancelled = m_cancelled] {
            return report::prepareReportData(data, folders, annotate, progress, *cancelled, picturePool());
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
    if (m_progress >= 1.0f)
        setStage(Stage::Rendering);
    if (m_printer)
        m_printer->print(*m_prepared);
}

void ReportPreviewViewModel::onPrinted(const QByteArray &pdf)
{
    setProgress(savingProgress);
    setStage(Stage::Saving);

    const QString path = QDir(m_folders.temporary).filePath(report::reportPdfFileName(m_projectName));
    QFuture<SaveResult> saving = QtConcurrent::run([pdf, path] { return stampAndWrite(pdf, path); });
    whenFinished(saving, this, [this](const SaveResult &result) { onSaved(result.saved, result.path); }, SaveResult{false, path});
}

void ReportPreviewViewModel::onSaved(bool saved, const QString &path)
{
    if (!saved) {
        qCWarning(lcReport) << "Failed to write PDF to temporary file";
        fail(QStringLiteral("Unable to save pdf"));
        return;
    }
    m_shareLinkUrl = QUrl::fromLocalFile(path);
    setStage(Stage::Ready);
}

void ReportPreviewViewModel::fail(const QString &message)
{
    m_failureText = message;
    setToastMessage(AlertToastData::regular(message));
    setStage(Stage::Failed);
}

QString ReportPreviewViewModel::progressLabel(float progress)
{
    if (progress == savingProgress)
        return QStringLiteral("Saving generated report");
    if (progress >= 1.0f)
        return QStringLiteral("Rendering preview");
    const int percent = int(std::trunc(double(progress) * 100.0));
    return QStringLiteral("Preparing annotations: %1%").arg(std::max(0, percent));
}

QString ReportPreviewViewModel::progressText() const
{
    return progressLabel(m_progress);
}

QString ReportPreviewViewModel::fileName() const
{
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
    if (m_shareLinkUrl.isEmpty() || !target.isLocalFile()) {
        presentToast(QStringLiteral("Unable to save a copy"));
        return false;
    }
    if (!FileUtility::copyFileReplacing(m_shareLinkUrl.toLocalFile(), target.toLocalFile())) {
        presentToast(QStringLiteral("Unable to save a copy"));
        return false;
    }
    setToastMessage(AlertToastData::complete(QStringLiteral("Saved to ") + FileUtility::displayPath(target.toLocalFile())));
    return true;
}

bool ReportPreviewViewModel::openReport()
{
    return !m_shareLinkUrl.isEmpty() && QDesktopServices::openUrl(m_shareLinkUrl);
}

bool ReportPreviewViewModel::showInFolder()
{
    if (m_shareLinkUrl.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_shareLinkUrl.toLocalFile()).absolutePath()));
}

void ReportPreviewViewModel::clearTemporaryImages()
{
    m_cancelled->store(true);
    report::clearTemporaryImages(m_folders.temporary);
}

} // namespace plumbrook
