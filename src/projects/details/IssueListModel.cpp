/*
 * Keeps the project's issue rows in a QList and serves them to views under the roles "issue" and
 * "issueId". setIssues swaps in a new list through replaceRowsInPlace, matching rows by idText,
 * and emits countChanged only when the row count differs. move reports one row move to attached
 * views before and after it reorders the list.
 */
#include "projects/details/IssueListModel.h"

namespace plumbrook {

IssueListModel::IssueListModel(QObject *parent)
    : InPlaceListModel(parent)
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

QString IssueListModel::issueIdAt(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return m_issues.at(row).idText();
}

QHash<int, QByteArray> IssueListModel::roleNames() const
{
    return {{IssueRole, "issue"}, {IssueIdRole, "issueId"}};
}

void IssueListModel::setIssues(const QList<IssueListItemModel> &issues)
{
    // An equal list returns at once, so views get no row signals at all.
    if (issues == m_issues)
        return;
    const int before = count();
    // In place, so a reload keeps the list's scroll position.
    replaceRowsInPlace(m_issues, issues, [](const IssueListItemModel &issue) { return issue.idText(); });
    if (before != count())
        Q_EMIT countChanged();
}

void IssueListModel::move(int from, int to)
{
    // Equal indices must return here: with from == to the destination below equals from, which
    // beginMoveRows refuses as a move inside its own source range.
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return;
    // The destination row of beginMoveRows counts rows before the removal.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // Example: from 1, to 3 passes destination 4 above; QList::move(1, 3) then leaves the row at
    // index 3, as views were told.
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
