#pragma once

#include <QAbstractListModel>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace plumbrook {

/**
 * The pages of the photo strip: one row per photograph record, identified by the
 * record's `id`. Records are read by field name (`id`, `location`, `thumbLocation`,
 * `issueTitle`), so any gadget with those properties serves. Replacing the list
 * with one of the same identifiers in the same order updates rows in place, so
 * pages stay and only their pictures change.
 */
class ImageStripModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant images READ images WRITE setImages NOTIFY imagesChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RecordRole = Qt::UserRole + 1, RecordIdRole, PictureUrlRole, CaptionRole };
    Q_ENUM(Role)

    explicit ImageStripModel(QObject *parent = nullptr);

    QVariant images() const { return m_images; }
    void setImages(const QVariant &images);
    int count() const { return static_cast<int>(m_rows.size()); }

    /** Row of the record with this identifier, or -1. */
    Q_INVOKABLE int indexOfId(const QVariant &id) const;
    Q_INVOKABLE QVariant recordAt(int row) const;
    Q_INVOKABLE QVariant idAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void imagesChanged();
    void countChanged();

private:
    struct Row
    {
        QVariant record;
        QVariant id;
        QUrl pictureUrl; // the thumbnail when there is one, else the photograph
        QString caption;
    };
    static Row makeRow(const QVariant &record);
    static QVariantList toList(const QVariant &images);

    QVariant m_images;
    QList<Row> m_rows;
};

} // namespace plumbrook
