/*
 * Turns a list of photograph records into strip rows, each holding the record and the picture URL
 * to show. setImages compares the new identifiers with the current ones. The same identifiers in
 * the same order update only the rows that differ, through dataChanged. Any other list resets the
 * model, notes whether it was only a reordering, and emits countChanged when the size moved. QML
 * finds rows through indexOfId and idAt.
 */
#include "photos/ImageStripModel.h"

namespace plumbrook {

ImageStripModel::ImageStripModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

ImageStripModel::Row ImageStripModel::makeRow(const ImageListItemModel &record)
{
    const QUrl thumbnail = record.thumbLocationUrl();
    // An empty thumbnail URL falls back to the photograph's own location, so a record without a
    // thumbnail still shows a picture.
    return {record, thumbnail.isEmpty() ? record.locationUrl() : thumbnail};
}

void ImageStripModel::setImages(const QList<ImageListItemModel> &images)
{
    m_images = images;
    QList<Row> rows;
    rows.reserve(images.size());
    for (const ImageListItemModel &record : images)
        rows.append(makeRow(record));

    // Needs the same count and the same identifiers pairwise in order: [a,b] against [a,b] passes,
    // while [b,a] fails and takes the reset path.
    const bool sameIds = rows.size() == m_rows.size()
                         && std::equal(rows.begin(), rows.end(), m_rows.begin(),
                                       [](const Row &a, const Row &b) { return a.record.id == b.record.id; });
    if (sameIds) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i] == m_rows[i])
                continue;
            m_rows[i] = rows[i];
            const QModelIndex changed = index(static_cast<int>(i));
            Q_EMIT dataChanged(changed, changed);
        }
    } else {
        const auto sortedIds = [](const QList<Row> &list) {
            QStringList ids;
            ids.reserve(list.size());
            for (const Row &row : list)
                ids.append(row.record.idText());
            ids.sort();
            return ids;
        };
        // Sorting both identifier lists makes [b,a] against [a,b] count as reordered; a different
        // count or any new identifier does not.
        m_reordered = rows.size() == m_rows.size() && sortedIds(rows) == sortedIds(m_rows);
        // The count is read before the reset, so countChanged fires only when the size really
        // changed.
        const int oldCount = count();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (oldCount != count())
            Q_EMIT countChanged();
    }
    Q_EMIT imagesChanged();
}

int ImageStripModel::indexOfId(const QString &id) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].record.idText() == id)
            return static_cast<int>(i);
    }
    return -1;
}

QString ImageStripModel::idAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].record.idText() : QString();
}

int ImageStripModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ImageStripModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case RecordRole:
        return QVariant::fromValue(row.record);
    case RecordIdRole:
        return row.record.idText();
    case PictureUrlRole:
        return row.pictureUrl;
    case CaptionRole:
    case Qt::DisplayRole:
        return row.record.issueTitleText();
    default:
        return {};
    }
}

QHash<int, QByteArray> ImageStripModel::roleNames() const
{
    return {{RecordRole, "record"}, {RecordIdRole, "recordId"}, {PictureUrlRole, "pictureUrl"}, {CaptionRole, "caption"}};
}

} // namespace plumbrook
