#pragma once

#include "foundation/records/DocumentUrl.h"
#include "foundation/store/Entities.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

#include <optional>

namespace plumbrook {

class FileUtility;

/**
 * What screens, notifications and the report see of one photograph: absolute file URLs of the
 * photograph and its thumbnail (with "v" = the thumbnail's revision, so caches reload it), and
 * its issue. A plain value, identified by `id`, equal only when every field is equal.
 * In QML an absent text reads "", an absent URL reads as an empty url.
 */
struct ImageListItemModel
{
    Q_GADGET
    QML_VALUE_TYPE(imageListItemModel)
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString issueId READ issueIdText CONSTANT)
    Q_PROPERTY(QUrl location READ locationUrl CONSTANT)
    Q_PROPERTY(QUrl thumbLocation READ thumbLocationUrl CONSTANT)
    Q_PROPERTY(QString issueTitle READ issueTitleText CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)

public:
    OptionalText id;
    OptionalText issueId;
    DocumentUrl location;
    DocumentUrl thumbLocation;
    OptionalText issueTitle;
    QDateTime createdAt;

    ImageListItemModel() = default;
    /** Built from a row; a file name that is not a plain name counts as absent. */
    ImageListItemModel(const IssueImageDataModel &dataModel, const FileUtility &files);

    /** Documents/thumb/<name>?v=<revision> */
    static QUrl thumbnailUrl(const FileUtility &files, const QString &fileName, const QString &revision);

    QString idText() const { return id.value_or(QString()); }
    QString issueIdText() const { return issueId.value_or(QString()); }
    QUrl locationUrl() const { return location.value_or(QUrl()); }
    QUrl thumbLocationUrl() const { return thumbLocation.value_or(QUrl()); }
    QString issueTitleText() const { return issueTitle.value_or(QString()); }

    friend bool operator==(const ImageListItemModel &, const ImageListItemModel &) = default;
};

size_t qHash(const ImageListItemModel &record, size_t hashSeed = 0);

/**
 * How screens take in a photograph whose thumbnail was redrawn ("OnThumbnailUpdated"): `updated`
 * when it has the element's `id` (two absent identifiers count as equal), else the element.
 */
ImageListItemModel replaceUpdatedImage(const ImageListItemModel &element, const ImageListItemModel &updated);
/** Every element of `images` through replaceUpdatedImage, in the same order. */
QList<ImageListItemModel> replaceUpdatedImage(const QList<ImageListItemModel> &images,
                                              const ImageListItemModel &updated);

} // namespace plumbrook

Q_DECLARE_METATYPE(plumbrook::ImageListItemModel)
