/*
 * Runs one issue screen. It creates or loads the issue, mirrors its texts and photographs into
 * properties, and saves the texts through the shared pending-saves queue after a pause in typing.
 * The constructors call init() for the photo model, the autosave timer and the thumbnail observer;
 * start() then runs once, from the C++ constructor or from componentComplete(). Each load carries
 * a sequence number so that only the newest is applied, and a bit set records which fields were
 * typed before the first load so that load does not overwrite them. Saves and drawings are bound
 * to the application object, not to the view model, so they finish and report after the screen is
 * gone.
 */
#include "issues/IssueDetailsViewModel.h"

#include "foundation/images/ImageProcessing.h"
#include "foundation/repositories/IssueDetailsRepository.h"
#include "foundation/repositories/PendingIssueSaves.h"
#include "foundation/ui/FutureHelpers.h"
#include "foundation/ui/AppNotifications.h"
#include "foundation/wiring/AppContainer.h"
#include "foundation/wiring/Logger.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace plumbrook {

namespace {

Q_LOGGING_CATEGORY(lcIssueDetails, "plumbrook.issues.details")

/**
 * Tells the user of a failure of work that may outlive its screen: through the view model while
 * it is there, else through the root view's toast.
 */
void reportFailure(const QPointer<IssueDetailsViewModel> &viewModel, NotificationCenter &center, const QString &message)
{
    // A QPointer turns null once the view model is destroyed, so a failure reported after the
    // screen is gone still reaches the user through the center.
    if (viewModel)
        viewModel->presentToast(message);
    else
        postShowToast(center, AlertToastData::error(message));
}

} // namespace

// m_center is a reference, so the container's notification center must outlive this view model.
IssueDetailsViewModel::IssueDetailsViewModel(QObject *parent)
    : BaseViewModel(parent)
    , m_repository(AppContainer::shared().issueDetailsRepository())
    , m_clock(Clock::system())
    , m_saves(AppContainer::shared().pendingIssueSaves())
    , m_center(AppContainer::shared().notificationCenter())
{
    init(); // QML sets the inputs, then componentComplete() starts
}

IssueDetailsViewModel::IssueDetailsViewModel(const QString &projectId, const std::optional<QString> &issueId,
                                             std::shared_ptr<IssueDetailsRepository> repository,
                                             std::shared_ptr<Clock> clock, NotificationCenter &center,
                                             std::shared_ptr<PendingIssueSaves> saves, QObject *parent)
    : BaseViewModel(parent)
    , m_repository(std::move(repository))
    , m_clock(std::move(clock))
    , m_saves(saves ? std::move(saves) : std::make_shared<PendingIssueSaves>(m_repository, m_clock))
    , m_center(center)
    , m_projectId(projectId)
    , m_issueId(issueId)
{
    init();
    // Set before start() so that later setProjectId and setInitialIssueId calls are refused and
    // componentComplete() does nothing.
    m_started = true;
    start();
}

void IssueDetailsViewModel::init()
{
    // The photo model is parented to this view model and is deleted with it; the observer swaps
    // only the updated photograph into the list.
    m_photos = new IssuePhotoModel(this);
    m_autosave = m_clock->makeTimer(this, [this] { saveIssue(); });
    observeThumbnailUpdated(m_center, this, [this](const ImageListItemModel &updated) {
        setImages(replaceUpdatedImage(images(), updated));
    });
}

IssueDetailsViewModel::~IssueDetailsViewModel()
{
    // A change still waiting on the timer is saved now; its completion is bound to the application
    // object, so it finishes after this destructor.
    if (hasPendingSave())
        saveIssue();
}

void IssueDetailsViewModel::setProjectId(const QString &projectId)
{
    if (projectId == m_projectId)
        return;
    // Once start() has run, the project has already been used to create or load the issue, so a
    // later value is only logged.
    if (m_started) {
        qCWarning(lcIssueDetails) << "The project of an issue screen is set once; ignored";
        return;
    }
    m_projectId = projectId;
    Q_EMIT projectIdChanged();
}

void IssueDetailsViewModel::setInitialIssueId(const QString &issueId)
{
    // An empty string from QML means no issue, so it compares equal to an unset id and emits
    // nothing.
    const std::optional<QString> id = issueId.isEmpty() ? std::nullopt : std::optional<QString>(issueId);
    if (id == m_issueId)
        return;
    if (m_started) {
        qCWarning(lcIssueDetails) << "The issue of an issue screen is set once; ignored";
        return;
    }
    m_issueId = id;
    Q_EMIT issueIdChanged();
}

void IssueDetailsViewModel::componentComplete()
{
    // The C++ constructor has already started; this guard keeps start() to a single run.
    if (m_started)
        return;
    m_started = true;
    start();
}

void IssueDetailsViewModel::start()
{
    // An existing issue leaves editing state at once; a new one stays in editing state until
    // createIssue succeeds.
    if (m_issueId) {
        m_isEditing = false;
        Q_EMIT isEditingChanged();
        loadIssue(*m_issueId, LoadScope::Everything);
    } else {
        createIssue();
    }
}

void IssueDetailsViewModel::createIssue()
{
    whenFinished(m_repository->createIssue(m_projectId), this, [this](const TaskResult<QString> &result) {
        // Without an id, canSave() stays false for the life of this screen.
        if (!result) {
            // Nothing typed here could ever be stored: say so.
            report(result.error(), QStringLiteral("Unable to create issue"));
            return;
        }
        m_isEditing = false;
        Q_EMIT isEditingChanged();
        // The id is set before the load so that canSave() can pass once the texts arrive.
        setIssueId(result.value());
        loadIssue(result.value(), LoadScope::Everything);
    });
}

void IssueDetailsViewModel::loadIssue(const QString &id, LoadScope scope)
{
    // Each load takes the next number, and a result whose number is no longer the latest is
    // dropped. Example: a photograph reload (load 2) starts while the first full load (load 1) is
    // still running; load 1 arrives with 1 != 2 and is ignored, and load 2 supplies the texts as
    // well.
    const quint64 load = ++m_loadsStarted;
    whenFinished(m_repository->getIssueDetails(id), this,
                 [this, load, scope](const TaskResult<IssueListItemModel> &result) {
                     if (load != m_loadsStarted)
                         return; // a later load brings newer rows
                     if (!result) {
                         report(result.error(), QStringLiteral("Issue not found"));
                         return;
                     }
                     applyLoaded(result.value(), scope);
                 });
}

void IssueDetailsViewModel::applyLoaded(const IssueListItemModel &issue, LoadScope scope)
{
    // A photographs-only load skips the texts only once they are loaded; before that it falls
    // through and applies them, since the full load it overtook was dropped.
    if (scope == LoadScope::Photographs && m_textsLoaded) {
        setImages(issue.images);
        return;
    }
    // The first texts to arrive; a field the user already typed in keeps what was typed. A change
    // of an earlier visit that the store could not take yet is newer than what it holds.
    const std::optional<IssueTexts> kept = m_issueId ? m_saves->pendingTexts(*m_issueId) : std::nullopt;
    const IssueTexts loaded = kept.value_or(IssueTexts{issue.titleText(), issue.commentText(), issue.assigneeText()});
    // A field whose bit is set keeps what was typed. Example: with only the title typed early (bit
    // 1), the comment and assignee come from the load and the title stays.
    if (!(m_editedBeforeLoad & TitleField))
        assignText(m_title, loaded.title, &IssueDetailsViewModel::titleChanged);
    if (!(m_editedBeforeLoad & CommentField))
        assignText(m_comment, loaded.comment, &IssueDetailsViewModel::commentChanged);
    setImages(issue.images);
    if (!(m_editedBeforeLoad & AssigneeField))
        assignText(m_assignee, loaded.assignee, &IssueDetailsViewModel::assigneeChanged);
    m_textsLoaded = true;
    // When something was typed early, the merged texts are staged at once so that readers of
    // issues see them before the autosave writes them.
    if (m_editedBeforeLoad != 0 && canSave())
        m_saves->stage(*m_issueId, texts());
    m_editedBeforeLoad = 0;
    // As after any change, what the screen now shows is saved after the pause.
    if (!m_issueDeleted)
        m_autosave->start(autosaveDelay);
}

void IssueDetailsViewModel::assignText(QString &member, const QString &value,
                                       void (IssueDetailsViewModel::*changed)())
{
    if (member == value)
        return;
    member = value;
    Q_EMIT(this->*changed)();
}

void IssueDetailsViewModel::edit(Field field, QString &member, const QString &value,
                                 void (IssueDetailsViewModel::*changed)())
{
    // Records the field's bit so that applyLoaded keeps this text instead of the stored one.
    if (!m_textsLoaded)
        m_editedBeforeLoad |= field;
    // assignText ignores an unchanged value, but the staging and the timer restart below still run
    // for it.
    assignText(member, value, changed);
    // Known at once to whoever reads issues next, though written only after the pause.
    if (canSave())
        m_saves->stage(*m_issueId, texts());
    // Every change starts the pause again: one save per pause in typing.
    if (!m_issueDeleted)
        m_autosave->start(autosaveDelay);
}

void IssueDetailsViewModel::setTitle(const QString &title)
{
    edit(TitleField, m_title, title, &IssueDetailsViewModel::titleChanged);
}

void IssueDetailsViewModel::setComment(const QString &comment)
{
    edit(CommentField, m_comment, comment, &IssueDetailsViewModel::commentChanged);
}

void IssueDetailsViewModel::setAssignee(const QString &assignee)
{
    edit(AssigneeField, m_assignee, assignee, &IssueDetailsViewModel::assigneeChanged);
}

void IssueDetailsViewModel::setImages(const QList<ImageListItemModel> &images)
{
    // Equal lists leave the model untouched, so a reload that brings the same photographs does not
    // reset its rows.
    if (images == m_photos->images())
        return;
    m_photos->setImages(images);
    Q_EMIT imagesChanged();
}

void IssueDetailsViewModel::setIssueId(const QString &id)
{
    m_issueId = id;
    Q_EMIT issueIdChanged();
}

bool IssueDetailsViewModel::canSave() const
{
    // Before the texts are loaded a save would store the empty fields over the issue's own.
    return m_issueId && m_textsLoaded && !m_issueDeleted && !m_deleting;
}

IssueTexts IssueDetailsViewModel::texts() const
{
    return {m_title, m_comment, m_assignee};
}

void IssueDetailsViewModel::saveIssue()
{
    // Stopping first means an explicit save, such as leaving the screen, cancels the pending
    // autosave, so the same texts are not written twice.
    m_autosave->stop();
    if (!canSave())
        return;
    // Runs on the store thread to its end, also when the screen and this view model are gone.
    const auto saved = m_saves->save(*m_issueId, texts());
    // The callback reaches the view model only through the QPointer, so it may run after the view
    // model is destroyed.
    whenFinished(saved, QCoreApplication::instance(),
                 [self = QPointer<IssueDetailsViewModel>(this), &center = m_center](const TaskResult<IssueListItemModel> &result) {
                     if (!result)
                         reportFailure(self, center, result.error().messageOr(QStringLiteral("Unable to save issue")));
                 });
}

void IssueDetailsViewModel::addImage(const QImage &image, const QString &damagedFile, const NotAddedPhotographs &notAdded)
{
    // Without an issue, or after its deletion, the photograph is dropped without a message.
    if (!m_issueId || m_issueDeleted)
        return;
    const QString id = *m_issueId;
    // The id is copied so the reload targets the issue the photograph was added to; the reload
    // runs whether or not the add failed.
    whenFinished(m_repository->addImageToIssue(id, image), this, [this, id, damagedFile, notAdded](const TaskResult<void> &result) {
        if (!result)
            report(result.error(), QStringLiteral("Failed to save image"));
        else if (!notAdded.isEmpty())
            setToastMessage(notAddedToast(notAdded, damagedFile));
        else if (!damagedFile.isEmpty())
            setToastMessage(PickedImages::damagedToast({damagedFile}));
        loadIssue(id, LoadScope::Photographs);
    });
}

AlertToastData IssueDetailsViewModel::notAddedToast(const NotAddedPhotographs &notAdded, const QString &damagedFile)
{
    AlertToastData toast = AlertToastData::systemImage(QStringLiteral("One photograph added"),
                                                       QStringLiteral("photo.badge.exclamationmark"),
                                                       AlertToastData::standardOrange());
    // Example: three unnamed others give "3 other photographs not added"; two names with one
    // unnamed give "Not added: " and the name list, then " and 1 more".
    if (notAdded.names.isEmpty()) {
        toast.subTitle = notAdded.unnamed == 1 ? QStringLiteral("1 other photograph not added")
                                               : QStringLiteral("%1 other photographs not added").arg(notAdded.unnamed);
    } else {
        toast.subTitle = QStringLiteral("Not added: ") + PickedImages::nameList(notAdded.names);
        if (notAdded.unnamed > 0)
            toast.subTitle += QStringLiteral(" and %1 more").arg(notAdded.unnamed);
    }
    if (!damagedFile.isEmpty())
        toast.subTitle += QLatin1Char('\n') + PickedImages::damagedMessage({damagedFile});
    return toast;
}

void IssueDetailsViewModel::addPickedImages(const PickedImages &picked)
{
    if (picked.isEmpty()) {
        // The too-large message is shown as it is; any other failure becomes a generic message,
        // and an empty pick with no failures shows nothing.
        if (picked.failedCount() > 0)
            presentToast(picked.failureMessage() == images::photographTooLargeMessage() ? picked.failureMessage()
                                                                                        : QStringLiteral("Unable to read image"));
        return;
    }
    // One photograph at a time: the first that reads is added; any others picked (several names
    // typed into the file dialog) are named, not dropped unsaid.
    NotAddedPhotographs notAdded;
    // Example: three pictures read and one failed, all named: names holds 2 + 1 = 3 and unnamed is
    // 3 - 1 + 1 - 3 = 0; the max keeps it from going negative when more names than that are known.
    notAdded.names = picked.imageNames().mid(1) + picked.failedNames();
    notAdded.unnamed = std::max<qsizetype>(0, picked.count() - 1 + picked.failedCount() - notAdded.names.size());
    const QStringList damaged = picked.damagedNames(1);
    addImage(picked.images().constFirst(), damaged.isEmpty() ? QString() : damaged.constFirst(), notAdded);
}

void IssueDetailsViewModel::deleteImage(const QString &imageId)
{
    // The photographs are reloaded even when the deletion failed, so the list follows the store
    // either way.
    whenFinished(m_repository->deleteImage(imageId), this, [this](const TaskResult<void> &result) {
        if (!result)
            report(result.error(), QStringLiteral("Unable to delete image"));
        if (m_issueId)
            loadIssue(*m_issueId, LoadScope::Photographs);
    });
}

void IssueDetailsViewModel::deleteIssue()
{
    // m_deleting stops a second request while the first runs; canSave() is false meanwhile, so
    // autosaves are held back.
    if (!m_issueId || m_deleting || m_issueDeleted)
        return;
    m_deleting = true;
    whenFinished(m_repository->deleteIssue(*m_issueId), this, [this](const TaskResult<void> &result) {
        m_deleting = false;
        if (!result) {
            report(result.error(), QStringLiteral("Unable to delete"));
            // Texts changed while the deletion ran were held back; they are still to be saved.
            if (m_textsLoaded)
                m_autosave->start(autosaveDelay);
            return;
        }
        m_autosave->stop();
        // Staged texts for the issue are dropped so that the pending-saves queue does not write
        // them to a deleted issue.
        m_saves->discard(*m_issueId);
        m_issueDeleted = true;
        Q_EMIT issueDeletedChanged();
    });
}

void IssueDetailsViewModel::saveAnnotation(const ImageListItemModel &record, const std::optional<QByteArray> &data)
{
    // Finishes and announces the drawing also when the screen is gone.
    whenFinished(m_repository->saveAnnotation(record, data), QCoreApplication::instance(),
                 [self = QPointer<IssueDetailsViewModel>(this), &center = m_center, record](const TaskResult<void> &result) {
                     if (!result) {
                         reportFailure(self, center, result.error().messageOr(QStringLiteral("Unable to save annotation")));
                         return;
                     }
                     // On success the updated record is announced through the center, even when
                     // the screen is gone.
                     postImageAnnotationUpdated(center, record);
                 });
}

void IssueDetailsViewModel::saveAnnotation(const QVariant &record, const QVariant &data)
{
    // The record must arrive as the registered ImageListItemModel type; anything else is logged
    // and not stored. Missing or null data stands for an empty drawing.
    if (record.metaType() != QMetaType::fromType<ImageListItemModel>()) {
        qCWarning(lcIssueDetails) << "A drawing came back without its photograph record; not stored";
        return;
    }
    const bool empty = !data.isValid() || data.isNull();
    saveAnnotation(record.value<ImageListItemModel>(), empty ? std::nullopt : std::optional(data.toByteArray()));
}

void IssueDetailsViewModel::logDrawTapped()
{
    Logger::logEvent(QStringLiteral("CLICK_ISSUEDETAILS_DRAW"));
}

void IssueDetailsViewModel::report(const GeneralError &error, const QString &fallback)
{
    presentToast(error.messageOr(fallback));
}

} // namespace plumbrook
