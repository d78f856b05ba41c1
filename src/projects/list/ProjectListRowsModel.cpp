/*
 * Flattens project sections into one row per project for a QML list. Each row carries its section
 * header text and a selected flag. setGroups rebuilds the rows and applies them in place, keyed by
 * project id. setSelection only re-reports the selected role.
 */
#include "projects/list/ProjectListRowsModel.h"

namespace plumbrook {

ProjectListRowsModel::ProjectListRowsModel(QObject *parent)
    : InPlaceListModel(parent)
{
}

int ProjectListRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : count();
}

QVariant ProjectListRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case ProjectRole:
        return QVariant::fromValue(row.project);
    case ProjectIdRole:
        return row.project.idText();
    case SectionRole:
        return row.section;
    case SelectedRole:
        // A row whose project has no id is never shown as selected.
        return row.project.id && m_selected.contains(*row.project.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProjectListRowsModel::roleNames() const
{
    return {{ProjectRole, "project"}, {ProjectIdRole, "projectId"}, {SectionRole, "section"}, {SelectedRole, "selected"}};
}

void ProjectListRowsModel::setGroups(const QList<ProjectListGroup> &groups)
{
    QList<Row> rows;
    for (const ProjectListGroup &group : groups) {
        // Every row of a section carries the same header, and since the header holds the count, a
        // section gaining or losing a project changes all its rows.
        const QString section = sectionHeader(group);
        for (const ProjectListItemModel &project : group.projects)
            rows.append({project, section});
    }
    // Identical rows, headers included, send no model signals at all.
    if (rows == m_rows)
        return;
    const int before = count();
    // In place, so a refetch or a search keeps the list's scroll position.
    replaceRowsInPlace(m_rows, rows, [](const Row &row) { return row.project.idText(); });
    // count is its own property, notified only when the row total differs.
    if (count() != before)
        Q_EMIT countChanged();
}

void ProjectListRowsModel::setSelection(const QSet<QString> &selectedIds)
{
    if (selectedIds == m_selected)
        return;
    m_selected = selectedIds;
    // A selection change can touch every row, but only the selected role is reported.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {SelectedRole});
}

QString ProjectListRowsModel::sectionHeader(const ProjectListGroup &group)
{
    if (!group.groupTitle)
        return {};
    // For a title T with 3 projects this gives "T - 3 Projects".
    return *group.groupTitle + QStringLiteral(" - ") + QString::number(group.projects.size()) + QStringLiteral(" Projects");
}

} // namespace plumbrook
