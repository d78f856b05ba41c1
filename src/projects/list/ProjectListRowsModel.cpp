#include "projects/list/ProjectListRowsModel.h"

#include "projects/common/RowUpdates.h"

#include <functional>

namespace plumbrook {

ProjectListRowsModel::ProjectListRowsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int ProjectListRowsModel::rowCount(const QModelIndex &parent) const
{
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
        const QString section = sectionHeader(group);
        for (const ProjectListItemModel &project : group.projects)
            rows.append({project, section});
    }
    if (rows == m_rows)
        return;
    const int before = count();
    // In place, so a refetch or a search keeps the list's scroll position.
    struct Sink
    {
        ProjectListRowsModel *model;
        void removeRows(int first, int last, const std::function<void()> &apply)
        {
            model->beginRemoveRows({}, first, last);
            apply();
            model->endRemoveRows();
        }
        void moveRow(int from, int to, const std::function<void()> &apply)
        {
            model->beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
            apply();
            model->endMoveRows();
        }
        void insertRow(int at, const std::function<void()> &apply)
        {
            model->beginInsertRows({}, at, at);
            apply();
            model->endInsertRows();
        }
        void rowChanged(int at) { Q_EMIT model->dataChanged(model->index(at), model->index(at)); }
    } sink{this};
    updateRowsInPlace(m_rows, rows, [](const Row &row) { return row.project.idText(); }, sink);
    if (count() != before)
        Q_EMIT countChanged();
}

void ProjectListRowsModel::setSelection(const QSet<QString> &selectedIds)
{
    if (selectedIds == m_selected)
        return;
    m_selected = selectedIds;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {SelectedRole});
}

QString ProjectListRowsModel::sectionHeader(const ProjectListGroup &group)
{
    if (!group.groupTitle)
        return {};
    return *group.groupTitle + QStringLiteral(" - ") + QString::number(group.projects.size()) + QStringLiteral(" Projects");
}

} // namespace plumbrook
