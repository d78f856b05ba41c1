#pragma once

#include "foundation/repositories/ProjectListRepository.h"
#include "foundation/ui/BaseViewModel.h"
#include "projects/list/ProjectListRowsModel.h"

#include <QSet>

#include <memory>

namespace plumbrook {

/**
 * The project list's state: the fetched projects, the search text, the sections the screen shows
 * and the selection of edit mode, kept as project identifiers.
 *
 * It fetches once when made, again when asked, and re-groups on every change of the search text
 * (reading the settings afresh each time). UI thread only; results of store work arrive through
 * whenFinished, so a list that is gone is never touched.
 */
class ProjectListViewModel : public BaseViewModel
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

public:
    /** Resolves "projectListRepository" from the app's container. */
    explicit ProjectListViewModel(QObject *parent = nullptr);
    explicit ProjectListViewModel(std::shared_ptr<ProjectListRepository> repository, QObject *parent = nullptr);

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

    /** Fetches the projects; a failure keeps the list and shows "Error fetching projects". */
    Q_INVOKABLE void fetchProjects();
    /** Pull to refresh: empties the selection, then fetches. */
    Q_INVOKABLE void refresh();
    /** Deletes the projects by identifier (empty ones skipped), then fetches. */
    Q_INVOKABLE void deleteSelectedProjects(const QStringList &ids);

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
    /** A fetch has been handled (successful or not). */
    void fetchFinished();

private:
    AppSettings currentSettings() const;
    void setSelection(QSet<QString> selection);

    std::shared_ptr<ProjectListRepository> m_repository;
    int m_runningFetches = 0;
    QString m_searchQuery;
    QList<ProjectListItemModel> m_projectsData;
    QList<ProjectListGroup> m_projects;
    bool m_showFabButton = false;
    QSet<QString> m_selected;
    ProjectListRowsModel m_rows;
};

} // namespace plumbrook
