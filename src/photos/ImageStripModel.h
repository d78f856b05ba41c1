#pragma once

#include "foundation/records/ImageListItemModel.h"

#include <QAbstractListModel>
#include <QList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace plumbrook {

/**
 * The pages of the photo strip: one row per photograph record, identified by the
 * record's `id`. Replacing the list with one of the same identifiers in the same
 * order updates rows in place, so pages stay and only their pictures change.
 */
class ImageStripModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<plumbrook::ImageListItemModel> images READ images WRITE setImages NOTIFY imagesChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RecordRole = Qt::UserRole + 1, RecordIdRole, PictureUrlRole, CaptionRole };
    Q_ENUM(Role)

    explicit ImageStripModel(QObject *parent = nullptr);

    QList<ImageListItemModel> images() const { return m_images; }
    void setImages(const QList<ImageListItemModel> &images);
    int count() const { return static_cast<int>(m_rows.size()); }

    /** Row of the record with this identifier, or -1. */
    Q_INVOKABLE int indexOfId(const QString &id) const;
    /** The identifier of the record in `row`; empty when there is none. */
    Q_INVOKABLE QString idAt(int row) const;
    /** Whether the latest reset only put the same records in another order. */
    Q_INVOKABLE bool wasReordered() const { return m_reordered; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void imagesChanged();
    void countChanged();

private:
    struct Row
    {
        ImageListItemModel record;
        QUrl pictureUrl; // the thumbnail when there is one, else the photograph

        friend bool operator==(const Row &, const Row &) = default;
    };
    static Row makeRow(const ImageListItemModel &record);

    QList<ImageListItemModel> m_images;
    QList<Row> m_rows;
    bool m_reordered = false;
};

} // namespace plumbrook
