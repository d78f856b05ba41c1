#include "photos/ImageStripModel.h"

#include "photos/RecordFields.h"

#include <QJSValue>
#include <QSequentialIterable>

namespace plumbrook {

ImageStripModel::ImageStripModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

QVariantList ImageStripModel::toList(const QVariant &images)
{
    if (images.metaType() == QMetaType::fromType<QJSValue>())
        return images.value<QJSValue>().toVariant().toList();
    if (images.metaType() == QMetaType::fromType<QVariantList>())
        return images.toList();
    QVariantList list;
    if (images.canConvert<QSequentialIterable>()) {
        const auto iterable = images.value<QSequentialIterable>();
        for (const QVariant &item : iterable)
            list.append(item);
    }
    return list;
}

ImageStripModel::Row ImageStripModel::makeRow(const QVariant &record)
{
    Row row;
    row.record = record;
    row.id = recordField(record, "id");
    row.pictureUrl = recordUrl(record, "thumbLocation");
    if (row.pictureUrl.isEmpty())
        row.pictureUrl = recordUrl(record, "location");
    row.caption = recordText(record, "issueTitle");
    return row;
}

void ImageStripModel::setImages(const QVariant &images)
{
    m_images = images;
    const QVariantList records = toList(images);

    QList<Row> rows;
    rows.reserve(records.size());
    for (const QVariant &record : records)
        rows.append(makeRow(record));

    const bool sameIds = rows.size() == m_rows.size()
                         && std::equal(rows.begin(), rows.end(), m_rows.begin(),
                                       [](const Row &a, const Row &b) { return a.id == b.id; });
    if (sameIds) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].record == m_rows[i].record && rows[i].pictureUrl == m_rows[i].pictureUrl
                && rows[i].caption == m_rows[i].caption)
                continue;
            m_rows[i] = rows[i];
            const QModelIndex changed = index(static_cast<int>(i));
            Q_EMIT dataChanged(changed, changed);
        }
    } else {
        const int oldCount = count();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (oldCount != count())
            Q_EMIT countChanged();
    }
    Q_EMIT imagesChanged();
}

int ImageStripModel::indexOfId(const QVariant &id) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

QVariant ImageStripModel::recordAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].record : QVariant();
}

QVariant ImageStripModel::idAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : QVariant();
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
        return row.record;
    case RecordIdRole:
        return row.id;
    case PictureUrlRole:
        return row.pictureUrl;
    case CaptionRole:
    case Qt::DisplayRole:
        return row.caption;
    default:
        return {};
    }
}

QHash<int, QByteArray> ImageStripModel::roleNames() const
{
    return {{RecordRole, "record"}, {RecordIdRole, "recordId"}, {PictureUrlRole, "pictureUrl"}, {CaptionRole, "caption"}};
}

} // namespace plumbrook
