#pragma once

#include "foundation/ui/RowUpdates.h"
#include "projects/list/ProjectGrouping.h"

#include <QSet>

namespace plumbrook {

/**
 * The project list's sections flattened into rows for a ListView with sections: each row is one
 * project with its section header text ("<title> - <n> Projects", empty for an untitled group)
 * and whether it is selected. UI thread only.
 */
class ProjectListRowsModel : public InPlaceListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ProjectListViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ProjectRole = Qt::UserRole + 1, ProjectIdRole, SectionRole, SelectedRole };

    explicit ProjectListRowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    void setGroups(const QList<ProjectListGroup> &groups);
    void setSelection(const QSet<QString> &selectedIds);

    /** "<title> - <n> Projects": the header of a titled section. */
    static QString sectionHeader(const ProjectListGroup &group);

Q_SIGNALS:
    void countChanged();

private:
    struct Row
    {
        ProjectListItemModel project;
        QString section;

        friend bool operator==(const Row &, const Row &) = default;
    };

    QList<Row> m_rows;
    QSet<QString> m_selected;
};

} // namespace plumbrook
