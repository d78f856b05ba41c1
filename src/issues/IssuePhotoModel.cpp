/*
 * Serves a list of image records to QML under one role, "record". setImages() inserts rows when
 * the model is empty; otherwise it changes rows in place, matching them by each image's idText().
 * countChanged fires only when the row total differs.
 */
#include "issues/IssuePhotoModel.h"

namespace plumbrook {

IssuePhotoModel::IssuePhotoModel(QObject *parent)
    : InPlaceListModel(parent)
{
}

int IssuePhotoModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant IssuePhotoModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != RecordRole)
        return {};
    return QVariant::fromValue(m_images.at(index.row()));
}

QHash<int, QByteArray> IssuePhotoModel::roleNames() const
{
    return {{RecordRole, "record"}};
}

void IssuePhotoModel::setImages(const QList<ImageListItemModel> &images)
{
    if (images == m_images)
        return;
    const int before = count();
    if (m_images.isEmpty()) {
        // Inserted, not reset: a reset would take the screen back to its top, above the photographs.
        beginInsertRows({}, 0, int(images.size()) - 1);
        m_images = images;
        endInsertRows();
    } else {
        // idText() is the key that matches old rows to new ones, so an image keeps its row across
        // a reload.
        replaceRowsInPlace(m_images, images, [](const ImageListItemModel &image) { return image.idText(); });
    }
    // Compared with the count taken before, so an update that only changes rows emits nothing.
    if (before != count())
        Q_EMIT countChanged();
}

} // namespace plumbrook
