/*
 * Holds the project form's six fields and writes them to the project repository, either as a new
 * project or as an update to an existing one. The project identifier decides the mode. QML may set
 * it only until componentComplete, while the second constructor takes it directly and completes at
 * once. In edit mode, completion marks the form unloaded and loads the stored project. The loaded
 * fields go through the ordinary setters before the form is marked loaded again. Each setter emits
 * its own signal only on a real change, and together the title, loaded and saving decide canSave,
 * which save checks before it starts a write.
 */
#include "projects/form/CreateOrEditProjectViewModel.h"

#include "foundation/ui/AppNotifications.h"
#include "foundation/ui/FutureHelpers.h"
#include "foundation/wiring/AppContainer.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProjectForm, "plumbrook.projects.form")

namespace plumbrook {

namespace {

// Undefined from QML arrives as an invalid variant and null as a null one; both leave no
// identifier, which is create mode.
bool isPresent(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

} // namespace

// For QML: projectId is not known yet, so no load starts here; the engine's later
// componentComplete call starts it once properties are set.
CreateOrEditProjectViewModel::CreateOrEditProjectViewModel(QObject *parent)
    : BaseViewModel(parent)
    , m_repository(AppContainer::shared().createProjectRepository())
    , m_center(AppContainer::shared().notificationCenter())
{
}

CreateOrEditProjectViewModel::CreateOrEditProjectViewModel(std::shared_ptr<CreateEditProjectRepository> repository,
                                                           NotificationCenter &center,
                                                           std::optional<QString> projectId, QObject *parent)
    : BaseViewModel(parent)
    , m_repository(std::move(repository))
    , m_center(center)
    , m_projectId(std::move(projectId))
{
    // Outside QML nothing else calls componentComplete, so this both fixes the mode and starts the
    // load when an identifier was given.
    componentComplete();
}

void CreateOrEditProjectViewModel::componentComplete()
{
    m_completed = true;
    if (m_projectId) {
        // Until the load answers, loaded is false and so canSave stays false.
        setState(false, false);
        loadProject(*m_projectId);
    }
}

QVariant CreateOrEditProjectViewModel::projectIdVariant() const
{
    return m_projectId ? QVariant(*m_projectId) : QVariant();
}

void CreateOrEditProjectViewModel::setProjectIdVariant(const QVariant &id)
{
    // The mode is fixed when the form is made.
    if (m_completed) {
        qCWarning(lcProjectForm) << "The project of a form cannot change";
        return;
    }
    // The identifier is compared after conversion, so setting the same one again emits nothing.
    std::optional<QString> value = isPresent(id) ? std::optional(id.toString()) : std::nullopt;
    if (value == m_projectId)
        return;
    m_projectId = std::move(value);
    Q_EMIT projectIdChanged();
}

// Shared by every field setter: it writes and emits the field's signal only when the value
// differs, so writing back an equal value emits nothing.
template <typename T>
void CreateOrEditProjectViewModel::assign(T &field, const T &value, void (CreateOrEditProjectViewModel::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)();
}

void CreateOrEditProjectViewModel::setTitle(const QString &title)
{
    // canSave depends on the title and is notified through stateChanged, so that signal goes out
    // only when this change flips it: "" to "a" while loaded and idle turns it on, while "" to "
    // " leaves it off.
    const bool couldSave = canSave();
    assign(m_title, title, &CreateOrEditProjectViewModel::titleChanged);
    if (couldSave != canSave())
        Q_EMIT stateChanged();
}

void CreateOrEditProjectViewModel::setDescription(const QString &description)
{
    assign(m_description, description, &CreateOrEditProjectViewModel::descriptionChanged);
}

void CreateOrEditProjectViewModel::setReference(const QString &reference)
{
    assign(m_reference, reference, &CreateOrEditProjectViewModel::referenceChanged);
}

void CreateOrEditProjectViewModel::setProjectDate(const QDateTime &date)
{
    // An invalid date is stored as no date, which is what hasProjectDate then reports.
    std::optional<QDateTime> value = date.isValid() ? std::optional(date) : std::nullopt;
    assign(m_projectDate, value, &CreateOrEditProjectViewModel::projectDateChanged);
}

void CreateOrEditProjectViewModel::setLocation(const QString &location)
{
    assign(m_location, location, &CreateOrEditProjectViewModel::locationChanged);
}

void CreateOrEditProjectViewModel::setClient(const QString &client)
{
    assign(m_client, client, &CreateOrEditProjectViewModel::clientChanged);
}

void CreateOrEditProjectViewModel::pickDay(int year, int month, int day)
{
    // An impossible day such as month 2, day 30 gives an invalid QDate, and the call does nothing.
    const QDate picked(year, month, day);
    if (!picked.isValid())
        return;
    // The time of day is read in local time, from the current date if there is one, else from now.
    const QTime time = (m_projectDate ? *m_projectDate : QDateTime::currentDateTime()).toLocalTime().time();
    setProjectDate(QDateTime(picked, time));
}

void CreateOrEditProjectViewModel::clearProjectDate()
{
    setProjectDate(QDateTime());
}

void CreateOrEditProjectViewModel::loadProject(const QString &id)
{
    whenFinished(m_repository->getProjectDetails(id), this, [this](const TaskResult<ProjectListItemModel> &result) {
        if (!result) {
            // Empty fields and a disabled "Update" would be a dead end: say why and leave. The
            // root view shows the toast, as the form closes.
            const QString message = result.error().messageOr(QStringLiteral("Unable to load project"));
            qCInfo(lcProjectForm) << "Loading the project failed:" << message;
            postShowToast(m_center, AlertToastData::error(message));
            Q_EMIT loadFailed(message);
            return;
        }
        const ProjectListItemModel &project = result.value();
        // Absent stored values become empty strings or an invalid date, which setProjectDate
        // stores as no date. These setters run while loaded is false, so canSave only turns on at
        // setState below.
        setTitle(project.title.value_or(QString()));
        setDescription(project.description.value_or(QString()));
        setClient(project.client.value_or(QString()));
        setLocation(project.location.value_or(QString()));
        setReference(project.reference.value_or(QString()));
        setProjectDate(project.projectDate.value_or(QDateTime()));
        // Marks the form loaded but keeps the saving flag as it is.
        setState(true, m_saving);
    });
}

void CreateOrEditProjectViewModel::save()
{
    // A blank title is the only refusal the user is told about; a form still loading or already
    // saving returns silently below.
    if (!hasTitle()) {
        presentToast(QStringLiteral("Title is required"));
        return;
    }
    if (!canSave())
        return;
    // Setting saving turns canSave off, so a second save before the answer does nothing.
    setState(m_loaded, true);
    const auto finish = [this](const TaskResult<void> &result) {
        // Saving is cleared before saved is emitted, and a failure leaves the fields as typed.
        setState(m_loaded, false);
        if (result) {
            Q_EMIT saved();
            return;
        }
        presentToast(result.error().messageOr(QStringLiteral("Unable to save project")));
    };
    if (m_projectId) {
        UpdateProjectInfo info;
        // Only the ProjectFields part of info is assigned, through this base-class reference.
        static_cast<ProjectFields &>(info) = fields();
        whenFinished(m_repository->updateProject(*m_projectId, info), this, finish);
    } else {
        CreateProjectInfo info;
        static_cast<ProjectFields &>(info) = fields();
        whenFinished(m_repository->createProject(info), this,
                     [finish](const TaskResult<QString> &result) {
                         // The new project's id is dropped; finish receives only success or the
                         // error.
                         finish(result ? TaskResult<void>::success() : TaskResult<void>::failure(result.error()));
                     });
    }
}

void CreateOrEditProjectViewModel::setState(bool loaded, bool saving)
{
    // One stateChanged for any change to either flag, none when both are unchanged.
    if (loaded == m_loaded && saving == m_saving)
        return;
    m_loaded = loaded;
    m_saving = saving;
    Q_EMIT stateChanged();
}

ProjectFields CreateOrEditProjectViewModel::fields() const
{
    // Every text is written as typed, an empty one as empty rather than absent.
    ProjectFields fields;
    fields.title = m_title;
    fields.description = m_description;
    fields.projectDate = m_projectDate;
    fields.client = m_client;
    fields.location = m_location;
    fields.reference = m_reference;
    return fields;
}

} // namespace plumbrook
