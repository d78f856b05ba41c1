#pragma once

#include "foundation/repositories/ProjectListRepository.h"
#include "foundation/ui/BaseViewModel.h"
#include "platform/clock/Clock.h"
#include "projects/list/ProjectListRowsModel.h"

#include <QSet>

#include <chrono>
#include <memory>

namespace plumbrook {

class NotificationCenter;

/**
 * The project list's state: the fetched projects, the search text, the sections the screen shows,
 * edit mode and its selection, kept as project identifiers.
 *
 * It fetches once when made, again when asked, and re-groups on every change of the search text
 * (reading the settings afresh each time). UI thread only; results of store work arrive through
 * whenFinished, so a list that is gone is never touched.
 */
class ProjectListViewModel : public plumbrook::BaseViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(plumbrook::ProjectListRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(int groupCount READ groupCount NOTIFY projectsChanged)
    Q_PROPERTY(bool showFabButton READ showFabButton NOTIFY projectsChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    /** Multi-selection mode of the list. */
    Q_PROPERTY(bool isEditMode READ isEditMode WRITE setEditMode NOTIFY isEditModeChanged)

public:
    /** Resolves "projectListRepository" from the app's container. */
    explicit ProjectListViewModel(QObject *parent = nullptr);
    ProjectListViewModel(std::shared_ptr<ProjectListRepository> repository, NotificationCenter &center,
                         std::shared_ptr<Clock> clock = Clock::system(), QObject *parent = nullptr);

    /** How long after a confirmed deletion edit mode ends. */
    static constexpr std::chrono::milliseconds leaveEditModeDelay{50};

    bool processing() const { return m_runningFetches > 0; }
    const QString &searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    ProjectListRowsModel *rows() { return &m_rows; }
    const QList<ProjectListGroup> &projects() const { return m_projects; }
    const QList<ProjectListItemModel> &projectsData() const { return m_projectsData; }
    int groupCount() const { return static_cast<int>(m_projects.size()); }
    bool showFabButton() const { return m_showFabButton; }
    QStringList selectedIds() const;
    int selectionCount() const { return static_cast<int>(m_selected.size()); }
    bool isEditMode() const { return m_isEditMode; }
    void setEditMode(bool editMode);

    /**
     * Fetches the projects: their summaries first, which show the rows and end `processing`,
     * then the records, which follow in the same rows. A failure of the records keeps the list
     * and shows "Error fetching projects"; fetchFinished() follows the records.
     */
    Q_INVOKABLE void fetchProjects();
    /** Pull to refresh: empties the selection, then fetches. */
    Q_INVOKABLE void refresh();
    /** Deletes the projects by identifier (empty ones skipped), then fetches. */
    Q_INVOKABLE void deleteSelectedProjects(const QStringList &ids);
    /**
     * The delete alert was confirmed: deletes the selected projects, and leaveEditModeDelay later
     * leaves edit mode, whether or not the deletion has finished by then.
     */
    Q_INVOKABLE void confirmDeletion();
    /** Empties the selection and leaves edit mode. */
    Q_INVOKABLE void endEditMode();

    Q_INVOKABLE bool isSelected(const QString &projectId) const;
    Q_INVOKABLE void select(const QString &projectId);
    Q_INVOKABLE void toggleSelected(const QString &projectId);
    Q_INVOKABLE void clearSelection();

    /** Re-runs the search, grouping and ordering over the fetched projects. */
    void applyFilterAndGrouping(const AppSettings &settings);

Q_SIGNALS:
    void processingChanged();
    void searchQueryChanged();
    void projectsChanged();
    void selectionChanged();
    void isEditModeChanged();
    /** A fetch's records have been handled (successful or not). */
    void fetchFinished();

private:
    AppSettings currentSettings() const;
    void setSelection(QSet<QString> selection);
    void endFetch();

    std::shared_ptr<ProjectListRepository> m_repository;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<ClockTimer> m_leaveEditMode;
    int m_runningFetches = 0;
    int m_fetchesStarted = 0;
    int m_fetchOfRecords = 0; // the latest fetch whose records are shown
    QString m_searchQuery;
    QList<ProjectListItemModel> m_projectsData;
    QList<ProjectListGroup> m_projects;
    bool m_showFabButton = false;
    QSet<QString> m_selected;
    bool m_isEditMode = false;
    ProjectListRowsModel m_rows;
};

} // namespace plumbrook
