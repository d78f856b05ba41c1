/*
 * Drives one project's screen: it loads the project through the repository, puts its issues into
 * the IssueListModel and flattens their photographs, issue by issue, into m_imagesList. Loads are
 * numbered, and only the answer to the newest one is applied. A drag runs beginDrag, then
 * dragEntered once per row entered, then endDrag or cancelDrag; while m_draggedIssueId is set, a
 * load's rows are merged into the order on screen instead of replacing it. Issue creation,
 * annotation saves and order saves answer through whenFinished, then reload, show a toast or post
 * to the notification center.
 */
#include "projects/details/ProjectDetailsViewModel.h"

#include "foundation/images/ImageProcessing.h"
#include "foundation/repositories/PendingIssueSaves.h"
#include "foundation/ui/AppNotifications.h"
#include "foundation/ui/FutureHelpers.h"
#include "foundation/wiring/AppContainer.h"
#include "issues/CustomDropDelegate.h"
#include "projects/details/ReportAssembly.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMap>
#include <QPointer>

#include <utility>

Q_LOGGING_CATEGORY(lcProjectDetails, "plumbrook.projects.details")

namespace plumbrook {

namespace {

/** "2 of 4 photographs could not be imported: b.jpg, d.jpg", naming the files where they are known. */
QString failedImportMessage(int failed, int total, const QStringList &fileNames)
{
    // Example: failed 2, total 4 gives "2 of 4 photographs could not be imported", with the file
    // names appended only when some are known.
    const QString message = QStringLiteral("%1 of %2 photographs could not be imported").arg(failed).arg(total);
    return fileNames.isEmpty() ? message : message + QStringLiteral(": ") + PickedImages::nameList(fileNames);
}

} // namespace

// Takes its collaborators from the shared AppContainer and does not load yet; the first load waits
// for componentComplete, after QML has set projectId.
ProjectDetailsViewModel::ProjectDetailsViewModel(QObject *parent)
    : BaseViewModel(parent)
    , m_repository(AppContainer::shared().projectDetailsRepo())
    , m_issueSaves(AppContainer::shared().pendingIssueSaves())
    , m_center(AppContainer::shared().notificationCenter())
    , m_files(AppContainer::shared().fileUtility())
{
    // Subscribes before any load, so thumbnail updates and stored changes reach this object from
    // the start.
    observeStore();
}

ProjectDetailsViewModel::ProjectDetailsViewModel(std::shared_ptr<ProjectDetailsRepository> repository,
                                                 NotificationCenter &center, const FileUtility &files,
                                                 QString projectId, std::shared_ptr<PendingIssueSaves> issueSaves,
                                                 QObject *parent)
    : BaseViewModel(parent)
    , m_repository(std::move(repository))
    , m_issueSaves(std::move(issueSaves))
    , m_center(center)
    , m_files(files)
    , m_projectId(std::move(projectId))
{
    observeStore();
    // Nothing calls componentComplete for an object built in C++, so it is called here: the
    // project id is frozen and the first load starts.
    componentComplete();
}

void ProjectDetailsViewModel::componentComplete()
{
    // Set before loading, so setProjectId ignores every later id.
    m_completed = true;
    loadProjectDetails();
}

void ProjectDetailsViewModel::setProjectId(const QString &projectId)
{
    // The screen shows one project for its whole life.
    if (m_completed || projectId == m_projectId)
        return;
    m_projectId = projectId;
    Q_EMIT projectIdChanged();
}

void ProjectDetailsViewModel::loadProjectDetails()
{
    // An issue screen on its way out may not have written its last change yet: it goes to the
    // store first, and the store runs the read after it.
    if (m_issueSaves)
        m_issueSaves->flush();
    setProcessing(true);
    // Example: load 1 is still running when load 2 starts; load 1's answer then sees generation 1
    // against m_loadGeneration 2 and is dropped, and processing stays true until load 2 answers.
    const quint64 generation = ++m_loadGeneration;
    whenFinished(m_repository->getProjectDetails(m_projectId), this,
                 [this, generation](const TaskResult<ProjectListItemModel> &result) {
                     // Only the latest load counts, so an older answer never replaces a newer one.
                     if (generation != m_loadGeneration)
                         return;
                     setProcessing(false);
                     if (result) {
                         // Assigned before showIssues, which during a drag writes the merged order
                         // back into m_projectDetails->issues.
                         m_projectDetails = result.value();
                         showIssues(m_projectDetails->issues);
                         // An empty list keeps no earlier entries, so the strip is rebuilt
                         // entirely from the loaded issues' photographs.
                         showPhotographsInIssueOrder({});
                         Q_EMIT projectDetailsChanged();
                     }
                     // Emitted after failures too, but only for the newest load.
                     Q_EMIT loadFinished();
                 });
}

void ProjectDetailsViewModel::createIssues(const PickedImages &picked)
{
    // Counts both readable images and those the picker could not read.
    const int total = picked.count() + picked.failedCount();
    if (total == 0)
        return; // nothing was picked
    // Nothing readable: the too-large message is shown as it stands, one failure gets the generic
    // text, and several give "N of N" with the names.
    if (picked.isEmpty()) {
        if (picked.failureMessage() == images::photographTooLargeMessage()) {
            showErrorToast(picked.failureMessage());
            return;
        }
        showErrorToast(total == 1 ? QStringLiteral("Unable to create issue")
                                  : failedImportMessage(total, total, picked.failedNames()));
        return;
    }
    const int unreadable = picked.failedCount();
    const QList<DamagedPicture> damaged = picked.damaged();
    // A task that never answered made no issue: each picture counts as failed.
    const QList<TaskResult<ImageListItemModel>> abandoned(picked.count(), TaskResult<ImageListItemModel>::failure());
    // Counts and names are captured by value, so the answer does not depend on `picked` still
    // existing.
    whenFinished(m_repository->addIssuesWithImages(m_projectId, picked.images()), this,
                 [this, total, unreadable, damaged, unreadableNames = picked.failedNames(),
                  imageNames = picked.imageNames()](const QList<TaskResult<ImageListItemModel>> &results) {
                     // Example: 3 readable images plus 1 unreadable make total 4; results [ok,
                     // failed, ok] for names a, b, c raise failed to 2 and add b to the names.
                     int failed = unreadable;
                     QStringList failedNames = unreadableNames;
                     for (qsizetype i = 0; i < results.size(); ++i) {
                         if (results.at(i))
                             continue;
                         ++failed;
                         if (const QString name = imageNames.value(i); !name.isEmpty())
                             failedNames.append(name);
                     }
                     // Damaged photographs that became issues are named; those that did not count as failed.
                     QStringList keptDamaged;
                     for (const DamagedPicture &picture : damaged) {
                         // The index is checked against results, which may hold fewer entries than
                         // the pictures it was taken from.
                         if (picture.index < results.size() && results.at(picture.index))
                             keptDamaged.append(picture.fileName);
                     }
                     const QString damagedLine = keptDamaged.isEmpty() ? QString() : PickedImages::damagedMessage(keptDamaged);
                     // This branch is taken only when the one picked image was readable and gave
                     // exactly one result.
                     if (total == 1 && results.size() == 1) {
                         const TaskResult<ImageListItemModel> &result = results.constFirst();
                         if (result) {
                             // Said over every screen: the new issue's opens at once.
                             if (!keptDamaged.isEmpty())
                                 postShowToast(m_center, PickedImages::damagedToast(keptDamaged));
                             // The new photograph becomes showImageEditor; it is not cleared
                             // anywhere in this file.
                             m_showImageEditor = result.value();
                             Q_EMIT showImageEditorChanged();
                         } else {
                             presentToast(result.error().messageOr(QStringLiteral("Unable to create issue")));
                         }
                     } else if (failed == 0) {
                         AlertToastData toast = AlertToastData::complete(QStringLiteral("Batch Issues create"));
                         toast.subTitle = damagedLine;
                         postShowToast(m_center, toast);
                     } else {
                         showErrorToast(failedImportMessage(failed, total, failedNames), damagedLine);
                     }
                     // Reloads whatever the outcome, so issues made in a partly failed batch
                     // appear as well.
                     loadProjectDetails();
                 },
                 abandoned);
}

void ProjectDetailsViewModel::showIssues(const QList<IssueListItemModel> &issues)
{
    // Without a drag, rows take the loaded order as it comes.
    if (m_draggedIssueId.isEmpty()) {
        m_issues.setIssues(issues);
        return;
    }
    // A load that lands during a drag brings fresh rows, not a new order: the rows stay where the
    // user has them (new ones last), and the drop stores that order.
    QList<IssueListItemModel> kept;
    QList<IssueListItemModel> added;
    QHash<QString, qsizetype> shownAt;
    // Example: the screen shows [B, A] and the load brings [A, B, C]; byPlace becomes {0: B, 1:
    // A}, C goes to added, and the rows become [B, A, C]. An issue missing from the load
    // disappears, since only the loaded issues are placed.
    for (qsizetype i = 0; i < m_issues.issues().size(); ++i)
        shownAt.insert(m_issues.issues().at(i).idText(), i);
    QMap<qsizetype, IssueListItemModel> byPlace;
    for (const IssueListItemModel &issue : issues) {
        const auto at = shownAt.constFind(issue.idText());
        if (at == shownAt.constEnd())
            added.append(issue);
        else
            byPlace.insert(*at, issue);
    }
    // QMap iterates by ascending key, which is the screen position each row had.
    kept = byPlace.values();
    kept.append(added);
    m_issues.setIssues(kept);
    // Kept in step with the rows so that the drop saves this order.
    m_projectDetails->issues = kept;
}

void ProjectDetailsViewModel::beginDrag(const QString &issueId)
{
    // An unknown identifier starts no drag.
    if (m_issues.indexOf(issueId) < 0)
        return;
    // The order from before the drag, for cancelDrag to restore.
    m_issuesBeforeDrag = m_issues.issues();
    setDraggedIssueId(issueId);
}

void ProjectDetailsViewModel::dragEntered(const QString &issueId)
{
    // Before the first successful load there is no project to keep in step, so nothing moves.
    if (!m_projectDetails)
        return;
    // Issues are told apart by their identifiers, which the store keeps unique.
    QStringList ids;
    for (const IssueListItemModel &issue : m_issues.issues())
        ids.append(issue.idText());
    const std::optional<QString> dragged = m_draggedIssueId.isEmpty() ? std::nullopt : std::optional(m_draggedIssueId);
    // With no move from dropMove the rows stay as they are.
    const std::optional<DropMove> move = dropMove(ids, dragged, issueId);
    if (!move)
        return;
    m_issues.move(int(move->from), int(move->to));
    // The project's issue list follows every step, since saveIssueOrder reads from it.
    m_projectDetails->issues = m_issues.issues();
}

void ProjectDetailsViewModel::endDrag()
{
    if (m_draggedIssueId.isEmpty())
        return;
    // The drag is cleared before saving, so a load landing after this takes its own order again.
    setDraggedIssueId(QString());
    m_issuesBeforeDrag.clear();
    // The strip follows the new order; its pictures keep the thumbnails they got meanwhile.
    showPhotographsInIssueOrder(m_imagesList);
    saveIssueOrder();
}

void ProjectDetailsViewModel::cancelDrag()
{
    if (m_draggedIssueId.isEmpty())
        return;
    setDraggedIssueId(QString());
    // Example: before the drag [A, B], now [B, A, C] with A edited meanwhile; restored is [edited
    // A, B] from the old order, then C appended, giving [A, B, C]. Issues gone since the drag are
    // left out.
    QList<IssueListItemModel> before = std::exchange(m_issuesBeforeDrag, {});
    // Rows that changed meanwhile keep their new values; only the order goes back.
    QHash<QString, IssueListItemModel> current;
    for (const IssueListItemModel &issue : m_issues.issues())
        current.insert(issue.idText(), issue);
    QList<IssueListItemModel> restored;
    for (const IssueListItemModel &issue : std::as_const(before)) {
        if (const auto found = current.constFind(issue.idText()); found != current.constEnd())
            restored.append(*found);
    }
    for (const IssueListItemModel &issue : m_issues.issues()) {
        if (!restored.contains(issue))
            restored.append(issue);
    }
    m_issues.setIssues(restored);
    if (m_projectDetails)
        m_projectDetails->issues = restored;
    showPhotographsInIssueOrder(m_imagesList);
}

void ProjectDetailsViewModel::saveIssueOrder()
{
    if (!m_projectDetails)
        return;
    // The positions sent are those of the issues as now shown, counted from 0.
    whenFinished(m_repository->updateIssueOrders(issueOrderMap(m_projectDetails->issues)), this,
                 [this](const TaskResult<void> &result) {
                     if (!result) {
                         // The screen must not keep an order the store does not have.
                         qCWarning(lcProjectDetails) << "Saving the issue order failed; showing the stored order";
                         // A failed save reloads rather than restoring an order kept here.
                         loadProjectDetails();
                     }
                     // Emitted for success and failure alike, after any reload has started.
                     Q_EMIT issueOrderSaved(result.isSuccess());
                 });
}

void ProjectDetailsViewModel::saveAnnotation(const QVariant &record, const QVariant &data)
{
    // A QVariant from QML that holds no photograph record is logged and ignored.
    if (!record.canConvert<ImageListItemModel>()) {
        qCWarning(lcProjectDetails) << "Not a photograph record:" << record.typeName();
        return;
    }
    std::optional<QByteArray> bytes;
    // An invalid or null value becomes no data, which deletes the drawing; a string is sent as its
    // UTF-8 bytes, anything else through toByteArray.
    if (data.isValid() && !data.isNull())
        bytes = data.typeId() == QMetaType::QString ? data.toString().toUtf8() : data.toByteArray();
    saveAnnotation(record.value<ImageListItemModel>(), bytes);
}

void ProjectDetailsViewModel::saveAnnotation(const ImageListItemModel &record, const std::optional<QByteArray> &data)
{
    // The thumbnail worker hears of a stored drawing even when the screen is gone by then; a
    // drawing that could not be stored is told to the screen, if it is still there.
    whenFinished(m_repository->saveAnnotation(record, data), QCoreApplication::instance(),
                 [self = QPointer<ProjectDetailsViewModel>(this), &center = m_center, record](const TaskResult<void> &result) {
                     if (result) {
                         postImageAnnotationUpdated(center, record);
                         return;
                     }
                     if (self)
                         self->presentToast(result.error().messageOr(QStringLiteral("Unable to save annotation")));
                 });
}

ReportDataModel ProjectDetailsViewModel::buildReportData() const
{
    // Settings that cannot be read give default AppSettings instead of no report.
    return assembleReportData(m_projectDetails, m_repository->getAppSettings().value_or(AppSettings()), m_files);
}

QHash<QString, int> ProjectDetailsViewModel::issueOrderMap(const QList<IssueListItemModel> &issues)
{
    QHash<QString, int> orders;
    // Issues without an identifier are left out but still take a position: [A, none, C] gives A 0
    // and C 2. A repeated identifier is overwritten by its later position.
    for (int position = 0; position < issues.size(); ++position) {
        if (issues.at(position).id)
            orders.insert(*issues.at(position).id, position);
    }
    return orders;
}

void ProjectDetailsViewModel::observeStore()
{
    // Each thumbnail update is applied to the strip as it arrives.
    observeThumbnailUpdated(m_center, this, [this](const ImageListItemModel &updated) { applyThumbnail(updated); });
    // A change the store could not take at first is there now: show it.
    if (m_issueSaves)
        connect(m_issueSaves.get(), &PendingIssueSaves::keptChangeStored, this, [this] { loadProjectDetails(); });
}

void ProjectDetailsViewModel::showPhotographsInIssueOrder(const QList<ImageListItemModel> &shown)
{
    QHash<QString, ImageListItemModel> current;
    for (const ImageListItemModel &image : shown)
        current.insert(image.idText(), image);
    QList<ImageListItemModel> images;
    if (m_projectDetails) {
        for (const IssueListItemModel &issue : std::as_const(m_projectDetails->issues)) {
            for (const ImageListItemModel &image : issue.images)
                images.append(current.value(image.idText(), image));
        }
    }
    // An unchanged list emits nothing, so the strip is not redrawn needlessly.
    if (images == m_imagesList)
        return;
    m_imagesList = std::move(images);
    Q_EMIT imagesListChanged();
}

void ProjectDetailsViewModel::applyThumbnail(const ImageListItemModel &updated)
{
    // Comparing the result with the current list skips the signal when the update matched no
    // photograph or changed nothing.
    QList<ImageListItemModel> replaced = replaceUpdatedImage(m_imagesList, updated);
    if (replaced == m_imagesList)
        return;
    m_imagesList = std::move(replaced);
    Q_EMIT imagesListChanged();
}

void ProjectDetailsViewModel::setProcessing(bool processing)
{
    // Both guarded setters emit only on a real change, so bindings are not woken for nothing.
    if (processing == m_processing)
        return;
    m_processing = processing;
    Q_EMIT processingChanged();
}

void ProjectDetailsViewModel::setDraggedIssueId(const QString &issueId)
{
    if (issueId == m_draggedIssueId)
        return;
    m_draggedIssueId = issueId;
    Q_EMIT draggedIssueIdChanged();
}

void ProjectDetailsViewModel::showErrorToast(const QString &message, const QString &subTitle)
{
    AlertToastData toast = AlertToastData::error(message);
    toast.subTitle = subTitle;
    setToastMessage(toast);
}

QVariant ProjectDetailsViewModel::projectDetailsVariant() const
{
    // Without a project the property is an invalid QVariant, which QML sees as undefined.
    return m_projectDetails ? QVariant::fromValue(*m_projectDetails) : QVariant();
}

QVariant ProjectDetailsViewModel::showImageEditorVariant() const
{
    return m_showImageEditor ? QVariant::fromValue(*m_showImageEditor) : QVariant();
}

} // namespace plumbrook
