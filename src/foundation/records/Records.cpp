#include "foundation/records/ProjectListItemModel.h"

#include "foundation/files/FileUtility.h"

#include <QHashFunctions>
#include <QUrlQuery>

#include <algorithm>

namespace plumbrook {

namespace {

/** Screens show an empty stored text as absent. */
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

template <typename T>
size_t hashOptional(const std::optional<T> &value, size_t hashSeed)
{
    // An absent value hashes apart from every present one.
    return value ? qHashMulti(hashSeed, true, *value) : qHashMulti(hashSeed, false);
}

template <typename T>
size_t hashList(const QList<T> &list, size_t hashSeed)
{
    hashSeed = qHashMulti(hashSeed, list.size());
    for (const T &element : list)
        hashSeed = qHash(element, hashSeed);
    return hashSeed;
}

template <typename T>
QVariantList toVariantList(const QList<T> &list)
{
    QVariantList variants;
    variants.reserve(list.size());
    for (const T &element : list)
        variants.append(QVariant::fromValue(element));
    return variants;
}

} // namespace

ImageListItemModel::ImageListItemModel(const IssueImageDataModel &dataModel)
    : id(dataModel.imageId)
    , createdAt(dataModel.createdAt.value_or(QDateTime::currentDateTime()))
{
    const FileUtility &files = FileUtility::shared();
    if (dataModel.issue) {
        issueId = dataModel.issue->issueId;
        issueTitle = dataModel.issue->title;
    }
    if (dataModel.location && FileUtility::isPlainFileName(*dataModel.location))
        location = files.documentUrl(FileUtility::imagesFolder, *dataModel.location);
    if (dataModel.thumbLocation && FileUtility::isPlainFileName(*dataModel.thumbLocation))
        thumbLocation = thumbnailUrl(*dataModel.thumbLocation, QString::number(dataModel.thumbRevision));
}

QUrl ImageListItemModel::thumbnailUrl(const QString &fileName, const QString &revision)
{
    QUrl url = FileUtility::shared().documentUrl(FileUtility::thumbFolder, fileName);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), revision);
    url.setQuery(query);
    return url;
}

size_t qHash(const ImageListItemModel &record, size_t hashSeed)
{
    hashSeed = hashOptional(record.id, hashSeed);
    hashSeed = hashOptional(record.issueId, hashSeed);
    hashSeed = hashOptional(record.location, hashSeed);
    hashSeed = hashOptional(record.thumbLocation, hashSeed);
    hashSeed = hashOptional(record.issueTitle, hashSeed);
    return qHashMulti(hashSeed, record.createdAt);
}

ImageListItemModel replaceUpdatedImage(const ImageListItemModel &element, const ImageListItemModel &updated)
{
    return element.id == updated.id ? updated : element;
}

QList<ImageListItemModel> replaceUpdatedImage(const QList<ImageListItemModel> &images,
                                              const ImageListItemModel &updated)
{
    QList<ImageListItemModel> replaced;
    replaced.reserve(images.size());
    for (const ImageListItemModel &element : images)
        replaced.append(replaceUpdatedImage(element, updated));
    return replaced;
}

IssueListItemModel::IssueListItemModel(const IssueListItemDataModel &dataModel)
    : id(dataModel.issueId)
    , order(dataModel.order)
    , title(nonEmpty(dataModel.title))
    , comment(nonEmpty(dataModel.comment))
    , assignee(nonEmpty(dataModel.assignedTo))
    , createdAt(dataModel.createdAt)
{
    images.reserve(dataModel.images.size());
    for (const IssueImageDataModel &image : dataModel.images)
        images.append(ImageListItemModel(image));
    std::stable_sort(images.begin(), images.end(), [](const ImageListItemModel &a, const ImageListItemModel &b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return a.id < b.id;
    });
    if (!images.isEmpty())
        thumbImage = images.constFirst().location;
}

QVariantList IssueListItemModel::imageList() const
{
    return toVariantList(images);
}

size_t qHash(const IssueListItemModel &record, size_t hashSeed)
{
    hashSeed = hashOptional(record.id, hashSeed);
    hashSeed = qHashMulti(hashSeed, record.order);
    hashSeed = hashOptional(record.title, hashSeed);
    hashSeed = hashOptional(record.comment, hashSeed);
    hashSeed = hashOptional(record.assignee, hashSeed);
    hashSeed = hashOptional(record.thumbImage, hashSeed);
    hashSeed = hashOptional(record.createdAt, hashSeed);
    return hashList(record.images, hashSeed);
}

void sortIssues(QList<IssueListItemModel> &issues)
{
    std::stable_sort(issues.begin(), issues.end(), [](const IssueListItemModel &a, const IssueListItemModel &b) {
        if (a.order != b.order)
            return a.order < b.order;
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return a.id < b.id;
    });
}

ProjectListItemModel::ProjectListItemModel(const ProjectListItemDataModel &dataModel)
    : id(dataModel.projectId)
    , title(dataModel.title)
    , description(nonEmpty(dataModel.shortDescription))
    , projectDate(dataModel.projectDate)
    , reference(nonEmpty(dataModel.reference))
    , location(nonEmpty(dataModel.location))
    , client(nonEmpty(dataModel.client))
    , createdAt(dataModel.createdAt)
{
    issues.reserve(dataModel.issues.size());
    for (const IssueListItemDataModel &issue : dataModel.issues)
        issues.append(IssueListItemModel(issue));
    sortIssues(issues);
    const auto withPhotograph = std::find_if(issues.cbegin(), issues.cend(),
                                             [](const IssueListItemModel &issue) { return !issue.images.isEmpty(); });
    if (withPhotograph != issues.cend())
        thumbImage = withPhotograph->images.constFirst().location;
}

QVariantList ProjectListItemModel::issueList() const
{
    return toVariantList(issues);
}

size_t qHash(const ProjectListItemModel &record, size_t hashSeed)
{
    hashSeed = hashOptional(record.id, hashSeed);
    hashSeed = hashOptional(record.title, hashSeed);
    hashSeed = hashOptional(record.description, hashSeed);
    hashSeed = hashOptional(record.projectDate, hashSeed);
    hashSeed = hashOptional(record.reference, hashSeed);
    hashSeed = hashOptional(record.location, hashSeed);
    hashSeed = hashOptional(record.client, hashSeed);
    hashSeed = hashOptional(record.createdAt, hashSeed);
    hashSeed = hashOptional(record.thumbImage, hashSeed);
    return hashList(record.issues, hashSeed);
}

} // namespace plumbrook
