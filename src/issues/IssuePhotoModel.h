#pragma once

#include "foundation/records/ImageListItemModel.h"
#include "foundation/ui/RowUpdates.h"

#include <QtQml/qqmlregistration.h>

namespace plumbrook {

/**
 * An issue's photographs as the rows of its grid, oldest first. A reload, a new or deleted
 * photograph and a redrawn thumbnail change only the rows concerned, so the grid keeps its place
 * and its cells. UI thread only.
 */
class IssuePhotoModel : public InPlaceListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by IssueDetailsViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RecordRole = Qt::UserRole + 1 };

    explicit IssuePhotoModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_images.size()); }
    const QList<ImageListItemModel> &images() const { return m_images; }
    void setImages(const QList<ImageListItemModel> &images);

Q_SIGNALS:
    void countChanged();

private:
    QList<ImageListItemModel> m_images;
};

} // namespace plumbrook
