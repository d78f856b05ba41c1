#include "projects/details/IssueListModel.h"

#include "projects/common/RowUpdates.h"

#include <functional>

namespace plumbrook {

IssueListModel::IssueListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int IssueListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant IssueListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const IssueListItemModel &issue = m_issues.at(index.row());
    switch (role) {
    case IssueRole:
        return QVariant::fromValue(issue);
    case IssueIdRole:
        return issue.idText();
    default:
        return {};
    }
}

QHash<int, QByteArray> IssueListModel::roleNames() const
{
    return {{IssueRole, "issue"}, {IssueIdRole, "issueId"}};
}

void IssueListModel::setIssues(const QList<IssueListItemModel> &issues)
{
    if (issues == m_issues)
        return;
    const int before = count();
    // In place, so a reload keeps the list's scroll position.
    struct Sink
    {
        IssueListModel *model;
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
    updateRowsInPlace(m_issues, issues, [](const IssueListItemModel &issue) { return issue.idText(); }, sink);
    if (before != count())
        Q_EMIT countChanged();
}

void IssueListModel::move(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return;
    // The destination row of beginMoveRows counts rows before the removal.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_issues.move(from, to);
    endMoveRows();
}

int IssueListModel::indexOf(const QString &issueId) const
{
    for (int row = 0; row < count(); ++row) {
        if (m_issues.at(row).id == issueId)
            return row;
    }
    return -1;
}

} // namespace plumbrook
