#pragma once

#include "foundation/records/IssueListItemModel.h"
#include "foundation/ui/RowUpdates.h"

#include <QtQmlIntegration>

namespace plumbrook {

/**
 * The project's issues as rows, in the order on screen. A move is announced as a row move, so a
 * ListView animates the live reorder instead of rebuilding. UI thread only.
 */
class IssueListModel : public InPlaceListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ProjectDetailsViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IssueRole = Qt::UserRole + 1, IssueIdRole };

    explicit IssueListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_issues.size()); }
    const QList<IssueListItemModel> &issues() const { return m_issues; }
    void setIssues(const QList<IssueListItemModel> &issues);
    /** Moves the row at `from` so that it ends at index `to`. */
    void move(int from, int to);
    /** The row of the first issue with this identifier, or -1. */
    int indexOf(const QString &issueId) const;
    /** The identifier of the issue in this row, or empty when there is no such row. */
    Q_INVOKABLE QString issueIdAt(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    QList<IssueListItemModel> m_issues;
};

} // namespace plumbrook
