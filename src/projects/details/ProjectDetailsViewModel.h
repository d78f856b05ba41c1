#pragma once

#include "foundation/repositories/ProjectDetailsRepository.h"
#include "foundation/ui/BaseViewModel.h"
#include "photos/PickedImages.h"
#include "projects/details/IssueListModel.h"
#include "report/record/ReportDataModel.h"

#include <QQmlParserStatus>

#include <memory>

namespace plumbrook {

class FileUtility;
class NotificationCenter;
class PendingIssueSaves;

/**
 * One project's screen state: the project with its issues (in the order on screen), every
 * photograph for the strip (issue by issue, in the same order), and the photograph of an issue
 * just made from a single picked image.
 * It turns picked images into issues, reorders issues while they are dragged and saves the order
 * when the drag ends, saves annotations and announces them, follows thumbnail updates, and
 * assembles the report record.
 *
 * In QML set `projectId` in the declaration; the first load starts when the object is complete.
 * UI thread only; results arrive through whenFinished, so a screen that is gone is never touched.
 */
class ProjectDetailsViewModel : public plumbrook::BaseViewModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString projectId READ projectId WRITE setProjectId NOTIFY projectIdChanged)
    /** A projectListItemModel, or undefined until loaded. */
    Q_PROPERTY(QVariant projectDetails READ projectDetailsVariant NOTIFY projectDetailsChanged)
    Q_PROPERTY(bool hasProject READ hasProject NOTIFY projectDetailsChanged)
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
    /** Every photograph of the project as imageListItemModel values, issue by issue. */
    Q_PROPERTY(QList<plumbrook::ImageListItemModel> imagesList READ imagesList NOTIFY imagesListChanged)
    Q_PROPERTY(int imageCount READ imageCount NOTIFY imagesListChanged)
    Q_PROPERTY(plumbrook::IssueListModel *issues READ issues CONSTANT)
    /** The imageListItemModel of the issue just made from one picked image, or undefined. */
    Q_PROPERTY(QVariant showImageEditor READ showImageEditorVariant NOTIFY showImageEditorChanged)
    /** The identifier of the issue being dragged, empty when none. */
    Q_PROPERTY(QString draggedIssueId READ draggedIssueId NOTIFY draggedIssueIdChanged)

public:
    /** For QML: the repository is resolved from the app's container. */
    explicit ProjectDetailsViewModel(QObject *parent = nullptr);
    /**
     * Starts the first load at once. Each load first writes the issue changes staged in
     * `issueSaves` (when given), so that it reads them.
     */
    ProjectDetailsViewModel(std::shared_ptr<ProjectDetailsRepository> repository, NotificationCenter &center,
                            const FileUtility &files, QString projectId,
                            std::shared_ptr<PendingIssueSaves> issueSaves = nullptr, QObject *parent = nullptr);

    const QString &projectId() const { return m_projectId; }
    void setProjectId(const QString &projectId);
    const std::optional<ProjectListItemModel> &projectDetails() const { return m_projectDetails; }
    bool hasProject() const { return m_projectDetails.has_value(); }
    bool processing() const { return m_processing; }
    const QList<ImageListItemModel> &imagesList() const { return m_imagesList; }
    int imageCount() const { return static_cast<int>(m_imagesList.size()); }
    IssueListModel *issues() { return &m_issues; }
    const std::optional<ImageListItemModel> &showImageEditor() const { return m_showImageEditor; }
    const QString &draggedIssueId() const { return m_draggedIssueId; }

    /**
     * Reloads the project, after every issue change staged until now; a failure leaves
     * everything as it was.
     */
    Q_INVOKABLE void loadProjectDetails();

    /**
     * Makes one issue per picked image, in the picker's order. One image that became an issue sets
     * showImageEditor; a batch shows "Batch Issues create"; nothing picked does nothing; any image
     * that could not be read or stored gives an error toast instead. Damaged photographs that became
     * issues are named, under the batch's toast or in a toast of their own.
     */
    Q_INVOKABLE void createIssues(const plumbrook::PickedImages &picked);

    /** A long press started dragging this issue. */
    Q_INVOKABLE void beginDrag(const QString &issueId);
    /** The dragged issue entered this issue's row: it takes that row's place. */
    Q_INVOKABLE void dragEntered(const QString &issueId);
    /** The drag ended, on a row or anywhere else: the order on screen is saved. */
    Q_INVOKABLE void endDrag();
    /** The drag was taken away: the order from before it comes back and nothing is saved. */
    Q_INVOKABLE void cancelDrag();
    /** Saves the positions of the issues as they stand; a failed save reloads the stored order. */
    Q_INVOKABLE void saveIssueOrder();

    /**
     * Writes (or with no data deletes) a photograph's drawing, then posts "ImageAnnotationUpdated";
     * a drawing that could not be stored gives a toast and no announcement.
     */
    Q_INVOKABLE void saveAnnotation(const QVariant &record, const QVariant &data);
    void saveAnnotation(const ImageListItemModel &record, const std::optional<QByteArray> &data);

    /** The report record of the project as it stands now, with the current settings. */
    Q_INVOKABLE plumbrook::ReportDataModel buildReportData() const;

    /** Each issue's identifier to its 0-based position; a repeated identifier keeps its later one. */
    static QHash<QString, int> issueOrderMap(const QList<IssueListItemModel> &issues);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void projectIdChanged();
    void projectDetailsChanged();
    void processingChanged();
    void imagesListChanged();
    void showImageEditorChanged();
    void draggedIssueIdChanged();
    /** A load has been handled (successful or not). */
    void loadFinished();
    /** An issue order save has been answered. */
    void issueOrderSaved(bool success);

private:
    void observeStore();
    void showPhotographsInIssueOrder(const QList<ImageListItemModel> &shown);
    void applyThumbnail(const ImageListItemModel &updated);
    void setProcessing(bool processing);
    void setDraggedIssueId(const QString &issueId);
    void showIssues(const QList<IssueListItemModel> &issues);
    /** An error toast; `subTitle` says more under it (which kept photographs were damaged). */
    void showErrorToast(const QString &message, const QString &subTitle = {});
    QVariant projectDetailsVariant() const;
    QVariant showImageEditorVariant() const;

    std::shared_ptr<ProjectDetailsRepository> m_repository;
    std::shared_ptr<PendingIssueSaves> m_issueSaves;
    NotificationCenter &m_center;
    const FileUtility &m_files;
    QString m_projectId;
    bool m_completed = false;
    std::optional<ProjectListItemModel> m_projectDetails;
    bool m_processing = false;
    quint64 m_loadGeneration = 0;
    QList<ImageListItemModel> m_imagesList;
    IssueListModel m_issues;
    std::optional<ImageListItemModel> m_showImageEditor;
    QString m_draggedIssueId;
    QList<IssueListItemModel> m_issuesBeforeDrag;
};

} // namespace plumbrook
