#pragma once

#include "foundation/settings/UserDefaultField.h"
#include "foundation/ui/BaseViewModel.h"
#include "report/ReportPictures.h"
#include "report/record/ReportDataModel.h"

#include <QFuture>
#include <QPointer>
#include <QUrl>
#include <QtQmlIntegration>

#include <atomic>
#include <memory>

namespace plumbrook {

class FileUtility;
class Preference;

class ReportPrintJob;

/**
 * The report preview's view model: prepares the report's pictures off the UI thread, prints the
 * prepared record through the chosen template, stamps the page footers and saves
 * "<project name> Report.pdf" in the private temporary folder, then offers the file.
 *
 * Made by the screen with start(record). UI thread; the pictures, the stamping and the file
 * write run on the thread pool. Leaving the screen (destruction) cancels the preparation and
 * deletes the prepared pictures.
 */
// Base named in full: the QML type registrar resolves another module's class only by its full name.
class ReportPreviewViewModel : public plumbrook::BaseViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString templateFilename READ templateFilename CONSTANT)
    /** Share of the photographs prepared, 0…1; 2 while the printed report is saved. */
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(plumbrook::ReportPreviewViewModel::Stage stage READ stage NOTIFY stageChanged)
    /** The saved report; empty until it is written. */
    Q_PROPERTY(QUrl shareLinkUrl READ shareLinkUrl NOTIFY stageChanged)
    /**
     * The saved report for the pages on screen: its file, with a "v" of its own for each report,
     * so that no page image cached for an earlier report of the same name is shown for this one.
     */
    Q_PROPERTY(QUrl previewUrl READ previewUrl NOTIFY stageChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY stageChanged)
    /** Where "Save a Copy…" first offers to put the report: its own name in the user's Documents. */
    Q_PROPERTY(QUrl suggestedCopyUrl READ suggestedCopyUrl NOTIFY stageChanged)
    /** Why the report could not be made, for the screen; empty otherwise. */
    Q_PROPERTY(QString failureText READ failureText NOTIFY stageChanged)

public:
    enum class Stage { Preparing, Rendering, Saving, Ready, Failed };
    Q_ENUM(Stage)

    /** The progress value that stands for saving. */
    static constexpr float savingProgress = 2.0f;

    /** For QML: the app's preferences and folders, from the container. */
    explicit ReportPreviewViewModel(QObject *parent = nullptr);
    ReportPreviewViewModel(Preference &preference, const FileUtility &files, QObject *parent = nullptr);
    ~ReportPreviewViewModel() override;

    /** For tests: where pictures are read and written, and how annotated ones are drawn. */
    void setPictureFolders(report::PictureFolders folders) { m_folders = std::move(folders); }
    void setAnnotationRenderer(report::AnnotationRenderer renderer) { m_annotate = std::move(renderer); }

    /** Starts making the report of `data`; only the first call counts. */
    Q_INVOKABLE void start(const plumbrook::ReportDataModel &data);

    QString templateFilename() const { return m_templateFilename; }
    float progress() const { return m_progress; }
    QString progressText() const;
    Stage stage() const { return m_stage; }
    QUrl shareLinkUrl() const { return m_shareLinkUrl; }
    QUrl previewUrl() const { return m_previewUrl; }
    QString fileName() const;
    QUrl suggestedCopyUrl() const;
    QString failureText() const { return m_failureText; }
    /** The prepared record, once the pictures are done. */
    const std::optional<ReportDataModel> &preparedData() const { return m_prepared; }

    /** The label under the spinner for a progress value. */
    static QString progressLabel(float progress);
    /** The toast naming what the report lacks a picture for: the logo, the signature, issues of `data`. */
    static QString missingPicturesMessage(const ReportDataModel &data, const report::MissingPictures &missing);
    /** The template reports use: `stored` when it exists, else the default one (`fellBack` set). */
    static QString usableTemplate(const QString &stored, bool *fellBack);

    /** The share sheet is shown: remembered for the review prompt. */
    Q_INVOKABLE void markShared();
    /** Copies the report to `target` (a file the user chose); a toast says where it went, or that it failed. */
    Q_INVOKABLE bool saveCopy(const QUrl &target);
    /** Opens the report with the desktop's default PDF application; else desktopCannotOpen. */
    Q_INVOKABLE bool openReport();
    /** Opens the folder that holds the report; else desktopCannotOpen. */
    Q_INVOKABLE bool showInFolder();
    /** Deletes the prepared pictures; the screen calls it when it is left. */
    Q_INVOKABLE void clearTemporaryImages();

Q_SIGNALS:
    void progressChanged();
    void stageChanged();
    /** The desktop has nothing to open the report or its folder with: tell the user where it is. */
    void desktopCannotOpen(const QString &title, const QString &message, const QString &location);

private:
    void setProgress(float progress);
    void setStage(Stage stage);
    void onPrepared(std::optional<ReportDataModel> prepared);
    void onPrinted(const QByteArray &pdf);
    void onSaved(bool saved, const QString &path);
    void fail(const QString &message);

    UserDefaultField<QString> m_htmTemplateFileName;
    QString m_templateFilename;
    Preference &m_preference;
    report::PictureFolders m_folders;
    report::AnnotationRenderer m_annotate;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    bool m_started = false;
    QString m_projectName;
    float m_progress = 0;
    Stage m_stage = Stage::Preparing;
    std::optional<ReportDataModel> m_prepared;
    std::unique_ptr<ReportPrintJob> m_printJob;
    QUrl m_shareLinkUrl;
    QUrl m_previewUrl;
    QString m_failureText;
    /** Said once the report is shown: which issues lost a picture. */
    QString m_missingPictures;
};

} // namespace plumbrook
