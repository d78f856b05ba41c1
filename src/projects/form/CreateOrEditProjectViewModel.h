#pragma once

#include "foundation/repositories/CreateEditProjectRepository.h"
#include "foundation/ui/BaseViewModel.h"

#include <QDateTime>
#include <QQmlParserStatus>

#include <memory>

namespace plumbrook {

class NotificationCenter;

/**
 * The project form's state: six fields, filled from the store when a project is edited, written
 * as a new project or as an update. The mode is fixed by the identifier given at creation (in QML,
 * `projectId` set in the declaration; undefined or null is create mode).
 *
 * save() waits for the store's answer: `saved` is emitted only when the write landed; a failure
 * shows a toast and keeps the form's fields. In edit mode nothing can be saved before the project
 * has loaded, so a write never overwrites stored values with empty fields. UI thread only.
 */
class CreateOrEditProjectViewModel : public plumbrook::BaseViewModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariant projectId READ projectIdVariant WRITE setProjectIdVariant NOTIFY projectIdChanged)
    Q_PROPERTY(bool isEditMode READ isEditMode NOTIFY projectIdChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QString reference READ reference WRITE setReference NOTIFY referenceChanged)
    /** The project date; an invalid date is none. */
    Q_PROPERTY(QDateTime projectDate READ projectDate WRITE setProjectDate NOTIFY projectDateChanged)
    Q_PROPERTY(bool hasProjectDate READ hasProjectDate NOTIFY projectDateChanged)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY locationChanged)
    Q_PROPERTY(QString client READ client WRITE setClient NOTIFY clientChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)

public:
    /** For QML: the repository is resolved from the app's container; set projectId before completion. */
    explicit CreateOrEditProjectViewModel(QObject *parent = nullptr);
    /** Starts loading at once when `projectId` is set. */
    CreateOrEditProjectViewModel(std::shared_ptr<CreateEditProjectRepository> repository, NotificationCenter &center,
                                 std::optional<QString> projectId, QObject *parent = nullptr);

    const std::optional<QString> &projectId() const { return m_projectId; }
    bool isEditMode() const { return m_projectId.has_value(); }

    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    const QString &description() const { return m_description; }
    void setDescription(const QString &description);
    const QString &reference() const { return m_reference; }
    void setReference(const QString &reference);
    QDateTime projectDate() const { return m_projectDate.value_or(QDateTime()); }
    void setProjectDate(const QDateTime &date);
    bool hasProjectDate() const { return m_projectDate.has_value(); }
    const QString &location() const { return m_location; }
    void setLocation(const QString &location);
    const QString &client() const { return m_client; }
    void setClient(const QString &client);

    /** Create mode: always. Edit mode: once the stored project has been applied. */
    bool loaded() const { return m_loaded; }
    bool saving() const { return m_saving; }
    /** A title with at least one character that is not white space. */
    bool hasTitle() const { return !m_title.trimmed().isEmpty(); }
    /** A title, loaded, and no write under way. */
    bool canSave() const { return hasTitle() && m_loaded && !m_saving; }

    /** Sets the date to that day, keeping the time of day of the current date (or of now). */
    Q_INVOKABLE void pickDay(int year, int month, int day);
    Q_INVOKABLE void clearProjectDate();

    /**
     * Checks the title ("Title is required") and writes the project. Emits `saved` when the store
     * has it; on failure shows the store's message and keeps everything as it is.
     */
    Q_INVOKABLE void save();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void projectIdChanged();
    void titleChanged();
    void descriptionChanged();
    void referenceChanged();
    void projectDateChanged();
    void locationChanged();
    void clientChanged();
    void stateChanged();
    /** The write landed; the form closes. */
    void saved();
    /** The project to edit could not be loaded (the message is shown as a toast); the form closes. */
    void loadFailed(const QString &message);

private:
    QVariant projectIdVariant() const;
    void setProjectIdVariant(const QVariant &id);
    void loadProject(const QString &id);
    template <typename T>
    void assign(T &field, const T &value, void (CreateOrEditProjectViewModel::*changed)());
    void setState(bool loaded, bool saving);
    ProjectFields fields() const;

    std::shared_ptr<CreateEditProjectRepository> m_repository;
    NotificationCenter &m_center;
    std::optional<QString> m_projectId;
    bool m_completed = false;
    QString m_title;
    QString m_description;
    QString m_reference;
    std::optional<QDateTime> m_projectDate;
    QString m_location;
    QString m_client;
    bool m_loaded = true;
    bool m_saving = false;
};

} // namespace plumbrook
