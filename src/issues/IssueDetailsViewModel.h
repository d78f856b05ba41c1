#pragma once

#include "foundation/records/IssueListItemModel.h"
#include "foundation/ui/BaseViewModel.h"
#include "foundation/ui/TaskResult.h"
#include "issues/IssuePhotoModel.h"
#include "platform/clock/Clock.h"
#include "photos/PickedImages.h"

#include <QImage>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace plumbrook {

class NotificationCenter;

class IssueDetailsRepository;
class PendingIssueSaves;
struct IssueTexts;

/** Photographs picked where one is added, and not added: those named, and how many more the picker did not name. */
struct NotAddedPhotographs
{
    QStringList names;
    qsizetype unnamed = 0;

    bool isEmpty() const { return names.isEmpty() && unnamed == 0; }
};

/**
 * The state of one issue while its screen shows it. Made without an issue it creates a blank
 * one ("Issue <n>") in the project first. Title, comment and assignee are saved one second after
 * the last change to any of them, and again by saveIssue() when the screen is left; photographs
 * are added and deleted, the issue is deleted, drawings are stored.
 *
 * - Nothing is saved before the issue's texts have been loaded, so a save can never overwrite
 *   the stored texts with the empty fields of a screen that is still loading. What the user
 *   typed before the load arrived is kept.
 * - Every change is staged in the app's PendingIssueSaves, so a screen that reads issues next
 *   sees it even when this screen is still on its way out; a busy or full store keeps it and
 *   stores it later, also after the screen is gone.
 * - Reloads after adding or deleting a photograph replace the photographs only; when loads
 *   overlap, only the one started last is applied.
 * - A failure the user must know of (a text or drawing that was not stored, a photograph not
 *   added or deleted, an issue not created or deleted) becomes a toast, as does a photograph
 *   kept from a file cut short. A save still running when the view model is gone reports
 *   through the root view's "showToast".
 *
 * UI thread only. Store work runs on the store thread through the issue repository and finishes
 * even after the view model is gone.
 *
 * In QML it is made with `projectId` and, for an existing issue, `issueId`, both read once when
 * the object is complete; from C++ with the constructor that takes them, which starts at once.
 */
// Base named in full: the QML type registrar resolves another module's class only by its full name.
class IssueDetailsViewModel : public plumbrook::BaseViewModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString projectId READ projectId WRITE setProjectId NOTIFY projectIdChanged)
    /** Given once for an existing issue (empty: create one); then the issue shown, once it exists. */
    Q_PROPERTY(QString issueId READ issueIdText WRITE setInitialIssueId NOTIFY issueIdChanged)
    Q_PROPERTY(bool hasIssueId READ hasIssueId NOTIFY issueIdChanged)
    /** True until the issue exists in the store. */
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY isEditingChanged)
    Q_PROPERTY(bool issueDeleted READ issueDeleted NOTIFY issueDeletedChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY commentChanged)
    Q_PROPERTY(QString assignee READ assignee WRITE setAssignee NOTIFY assigneeChanged)
    /** The photographs, oldest first, as rows that change in place (role `record`). */
    Q_PROPERTY(plumbrook::IssuePhotoModel *photos READ photos CONSTANT)

public:
    static constexpr std::chrono::milliseconds autosaveDelay{1000};

    /** For QML: the repository from the container, real time; starts when complete. */
    explicit IssueDetailsViewModel(QObject *parent = nullptr);
    /**
     * Starts at once: creates the issue when `issueId` is none, else loads it. Texts are saved
     * through `saves`, shared with the screens that read issues; without it, through a queue of
     * the view model's own.
     */
    IssueDetailsViewModel(const QString &projectId, const std::optional<QString> &issueId,
                          std::shared_ptr<IssueDetailsRepository> repository, std::shared_ptr<Clock> clock,
                          NotificationCenter &center, std::shared_ptr<PendingIssueSaves> saves = nullptr,
                          QObject *parent = nullptr);
    /** Saves a change that is still waiting for its pause. */
    ~IssueDetailsViewModel() override;

    const QString &projectId() const { return m_projectId; }
    void setProjectId(const QString &projectId);
    const std::optional<QString> &issueId() const { return m_issueId; }
    QString issueIdText() const { return m_issueId.value_or(QString()); }
    void setInitialIssueId(const QString &issueId);
    bool hasIssueId() const { return m_issueId.has_value(); }
    bool isEditing() const { return m_isEditing; }
    bool issueDeleted() const { return m_issueDeleted; }

    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    const QString &comment() const { return m_comment; }
    void setComment(const QString &comment);
    const QString &assignee() const { return m_assignee; }
    void setAssignee(const QString &assignee);

    const QList<ImageListItemModel> &images() const { return m_photos->images(); }
    IssuePhotoModel *photos() const { return m_photos; }

    /** Whether a change waits for its pause before it is saved. */
    bool hasPendingSave() const { return m_autosave && m_autosave->isActive(); }

    /** Stores the three texts now (the autosave, and leaving the screen). */
    Q_INVOKABLE void saveIssue();
    /**
     * Adds a photograph to the issue, then reloads the photographs. `damagedFile` names the file
     * it was read from when that was cut short: once it is stored, the user is told.
     */
    void addImage(const QImage &image, const QString &damagedFile = {}, const NotAddedPhotographs &notAdded = {});
    /** Said when several photographs were picked where one is added: which were not. */
    static AlertToastData notAddedToast(const NotAddedPhotographs &notAdded, const QString &damagedFile);
    /**
     * What the picker handed back: the first picture is added, any others picked are named as not
     * added; one that could not be read, or only in part, is reported.
     */
    Q_INVOKABLE void addPickedImages(const plumbrook::PickedImages &picked);
    /** Deletes a photograph (its id; empty for a record without one), then reloads the photographs. */
    Q_INVOKABLE void deleteImage(const QString &imageId);
    /** Deletes the issue; issueDeleted turns true when it is gone. */
    Q_INVOKABLE void deleteIssue();
    /** Stores the drawing of a photograph (none: the drawing is empty) and tells the thumbnail worker. */
    void saveAnnotation(const ImageListItemModel &record, const std::optional<QByteArray> &data);
    /** QML form: `record` an imageListItemModel, `data` the drawing's bytes or null. */
    Q_INVOKABLE void saveAnnotation(const QVariant &record, const QVariant &data);
    /** The user asked to draw on a photograph. */
    Q_INVOKABLE void logDrawTapped();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void projectIdChanged();
    void issueIdChanged();
    void isEditingChanged();
    void issueDeletedChanged();
    void titleChanged();
    void commentChanged();
    void assigneeChanged();
    void imagesChanged();

private:
    enum class LoadScope { Everything, Photographs };
    enum Field { TitleField = 1, CommentField = 2, AssigneeField = 4 };

    void init();
    void start();
    void createIssue();
    void loadIssue(const QString &id, LoadScope scope);
    void applyLoaded(const IssueListItemModel &issue, LoadScope scope);
    void assignText(QString &member, const QString &value, void (IssueDetailsViewModel::*changed)());
    void edit(Field field, QString &member, const QString &value, void (IssueDetailsViewModel::*changed)());
    void setImages(const QList<ImageListItemModel> &images);
    void setIssueId(const QString &id);
    bool canSave() const;
    IssueTexts texts() const;
    void report(const GeneralError &error, const QString &fallback);

    std::shared_ptr<IssueDetailsRepository> m_repository;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<PendingIssueSaves> m_saves;
    NotificationCenter &m_center;
    std::unique_ptr<ClockTimer> m_autosave;

    QString m_projectId;
    std::optional<QString> m_issueId;
    bool m_started = false;
    bool m_isEditing = true;
    bool m_issueDeleted = false;
    bool m_deleting = false;
    QString m_title;
    QString m_comment;
    QString m_assignee;
    IssuePhotoModel *m_photos = nullptr;

    bool m_textsLoaded = false;
    int m_editedBeforeLoad = 0; // Fields, typed before the texts were loaded
    quint64 m_loadsStarted = 0;
};

} // namespace plumbrook
