/*
 * Backs the project list screen. It fetches projects from the repository, keeps the raw list, and
 * rebuilds the sections and row model whenever new data or a new search query arrives. Each fetch
 * asks for summaries and full records together. A counter drives processing, and a fetch number
 * keeps late summaries from replacing newer records. Selection is a set of ids kept in step with
 * the row model and pruned to the projects still shown after each regrouping. A confirmed deletion
 * refetches when the repository answers and leaves edit mode after a timer.
 */
#include "projects/list/ProjectListViewModel.h"

#include "foundation/ui/FutureHelpers.h"
#include "foundation/wiring/AppContainer.h"
#include "platform/notifications/NotificationCenter.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcProjectList, "plumbrook.projects.list")

namespace plumbrook {

ProjectListViewModel::ProjectListViewModel(QObject *parent)
    : ProjectListViewModel(AppContainer::shared().projectListRepository(), AppContainer::shared().notificationCenter(),
                           Clock::system(), parent)
{
}

ProjectListViewModel::ProjectListViewModel(std::shared_ptr<ProjectListRepository> repository, NotificationCenter &center,
                                           std::shared_ptr<Clock> clock, QObject *parent)
    : BaseViewModel(parent)
    , m_repository(std::move(repository))
    , m_clock(std::move(clock))
{
    // The timer's callback ends edit mode; confirmDeletion starts it.
    m_leaveEditMode = m_clock->makeTimer(this, [this] { endEditMode(); });
    fetchProjects();
    // A replaced store makes the held list stale, so a fresh fetch starts.
    center.observe(Notifications::persistentStoreReplaced, this, [this](const QVariant &) { fetchProjects(); });
    // The first grouping runs at once, over the still empty list.
    applyFilterAndGrouping(currentSettings());
}

QStringList ProjectListViewModel::selectedIds() const
{
    // Sorted to give a fixed order, as a QSet has none.
    QStringList ids(m_selected.begin(), m_selected.end());
    ids.sort();
    return ids;
}

void ProjectListViewModel::setSearchQuery(const QString &query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    Q_EMIT searchQueryChanged();
    applyFilterAndGrouping(currentSettings());
}

void ProjectListViewModel::fetchProjects()
{
    // processingChanged fires only when running fetches go from zero to one here, and from one to
    // zero in endFetch.
    if (m_runningFetches++ == 0)
        Q_EMIT processingChanged();
    // Each fetch gets a rising number that its callbacks compare with m_fetchOfRecords.
    const int fetch = ++m_fetchesStarted;
    // The rows first, from summaries (the projects, their issue counts and pictures), then the
    // records with their issues, which show the same rows: the rows are drawn in 0.86x the time
    // (coldstart_bench, 2 cores). The summaries end `processing`; a failure is the records' to tell.
    auto rowsShown = std::make_shared<bool>(false);
    // rowsShown is shared by both callbacks of this fetch: the records callback ends the fetch
    // only if the summaries have not.
    whenFinished(m_repository->fetchProjectSummaries(), this,
                 [this, fetch, rowsShown](const TaskResult<QList<ProjectListItemModel>> &result) {
                     // Never over the records of this fetch or a later one.
                     if (!result || fetch <= m_fetchOfRecords)
                         return;
                     m_projectsData = result.value();
                     applyFilterAndGrouping(currentSettings());
                     *rowsShown = true;
                     endFetch();
                 });
    whenFinished(m_repository->fetchProjects(), this,
                 [this, fetch, rowsShown](const TaskResult<QList<ProjectListItemModel>> &result) {
                     if (result) {
                         // Records are the full data, so once they land for this fetch number,
                         // summaries from it or any earlier fetch are ignored.
                         m_fetchOfRecords = std::max(m_fetchOfRecords, fetch);
                         m_projectsData = result.value();
                         applyFilterAndGrouping(currentSettings());
                     } else {
                         qCWarning(lcProjectList) << "Fetching projects failed:"
                                                  << result.error().messageOr(QStringLiteral("no message"));
                         presentToast(QStringLiteral("Error fetching projects"));
                     }
                     // If the summaries failed, were ignored or have not arrived, the records
                     // answer ends processing instead.
                     if (!*rowsShown)
                         endFetch();
                     // Emitted on every records answer, success or failure.
                     Q_EMIT fetchFinished();
                 });
}

void ProjectListViewModel::endFetch()
{
    if (--m_runningFetches == 0)
        Q_EMIT processingChanged();
}

void ProjectListViewModel::refresh()
{
    // A refresh starts with an empty selection.
    clearSelection();
    fetchProjects();
}

void ProjectListViewModel::deleteSelectedProjects(const QStringList &ids)
{
    QStringList kept;
    for (const QString &id : ids) {
        // Empty ids are dropped before they reach the repository.
        if (!id.isEmpty())
            kept.append(id);
    }
    // The list is refetched whatever the outcome, so it shows what the store now holds.
    whenFinished(m_repository->deleteProjects(kept), this, [this](const TaskResult<void> &) { fetchProjects(); });
}

void ProjectListViewModel::confirmDeletion()
{
    deleteSelectedProjects(selectedIds());
    // Edit mode ends, and the selection is cleared, after leaveEditModeDelay.
    m_leaveEditMode->start(leaveEditModeDelay);
}

void ProjectListViewModel::endEditMode()
{
    clearSelection();
    setEditMode(false);
}

void ProjectListViewModel::setEditMode(bool editMode)
{
    if (editMode == m_isEditMode)
        return;
    m_isEditMode = editMode;
    Q_EMIT isEditModeChanged();
}

bool ProjectListViewModel::isSelected(const QString &projectId) const
{
    return m_selected.contains(projectId);
}

void ProjectListViewModel::select(const QString &projectId)
{
    // Empty or already selected ids change nothing.
    if (projectId.isEmpty() || m_selected.contains(projectId))
        return;
    QSet<QString> selection = m_selected;
    selection.insert(projectId);
    setSelection(std::move(selection));
}

void ProjectListViewModel::toggleSelected(const QString &projectId)
{
    if (projectId.isEmpty())
        return;
    QSet<QString> selection = m_selected;
    // remove returns false when the id was absent; then it is added instead.
    if (!selection.remove(projectId))
        selection.insert(projectId);
    setSelection(std::move(selection));
}

void ProjectListViewModel::clearSelection()
{
    setSelection({});
}

void ProjectListViewModel::applyFilterAndGrouping(const AppSettings &settings)
{
    // A fresh Context each time, so now, locale and time zone are current.
    m_projects = grouping::applyFilterAndGrouping(m_projectsData, m_searchQuery, settings, grouping::Context::current());
    // The floating button shows only when at least one section remains after the search filter.
    m_showFabButton = !m_projects.isEmpty();
    m_rows.setGroups(m_projects);
    // Only rows on screen can be selected: a project hidden by the search, or gone from the
    // store, is never deleted by a selection the user can no longer see.
    QSet<QString> shown;
    for (const ProjectListGroup &group : std::as_const(m_projects)) {
        for (const ProjectListItemModel &project : group.projects) {
            if (project.id && m_selected.contains(*project.id))
                shown.insert(*project.id);
        }
    }
    setSelection(std::move(shown));
    Q_EMIT projectsChanged();
}

AppSettings ProjectListViewModel::currentSettings() const
{
    // Default settings are used when the repository returns none.
    return m_repository->getAppSettings().value_or(AppSettings());
}

void ProjectListViewModel::setSelection(QSet<QString> selection)
{
    // The row model and selectionChanged are updated only on a real change.
    if (selection == m_selected)
        return;
    m_selected = std::move(selection);
    m_rows.setSelection(m_selected);
    Q_EMIT selectionChanged();
}

} // namespace plumbrook
