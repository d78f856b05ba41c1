/*
 * Builds the display records for projects, issues and photographs from store rows, and gives each
 * a hash over its fields. Each constructor copies a row's values, turning empty texts into absent
 * ones with nonEmpty, builds its child records, then calls finishIssue or finishProject, which
 * sort the children and pick the thumbImage. The store's one-pass reader calls the same
 * imageRecord and finish steps, so a change to one path's steps has to be made in these shared
 * functions to keep both alike. Hashes fold fields in a fixed order, each list after its length,
 * and a parent's hash takes in every child record.
 */
#include "foundation/records/ProjectListItemModel.h"

#include "foundation/files/FileUtility.h"
#include "foundation/records/RecordBuilding.h"

#include <QHashFunctions>
#include <QUrlQuery>

#include <algorithm>

namespace plumbrook {

namespace {

using records::nonEmpty;

// Works for any T that qHashMulti accepts; the flag goes in before the value, so an absent text
// and a present empty one give different hashes.
template <typename T>
size_t hashOptional(const std::optional<T> &value, size_t hashSeed)
{
    // An absent value hashes apart from every present one.
    return value ? qHashMulti(hashSeed, true, *value) : qHashMulti(hashSeed, false);
}

// OptionalText goes to its own qHash rather than the flag-and-value template above.
size_t hashOptional(const OptionalText &value, size_t hashSeed)
{
    return qHash(value, hashSeed);
}

// The size is folded in first, so an empty list still moves the seed, and order counts: [a, b] and
// [b, a] chain differently.
template <typename T>
size_t hashList(const QList<T> &list, size_t hashSeed)
{
    hashSeed = qHashMulti(hashSeed, list.size());
    for (const T &element : list)
        hashSeed = qHash(element, hashSeed);
    return hashSeed;
}

// Wraps each record in a QVariant for imageList and issueList, keeping the list's order.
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

ImageListItemModel records::imageRecord(const DocumentFolder &images, const DocumentFolder &thumbs, OptionalText imageId,
                                        const OptionalText &issueId, const OptionalText &issueTitle,
                                        const std::optional<QString> &location, const std::optional<QString> &thumbLocation,
                                        qint32 thumbRevision, const std::optional<QDateTime> &createdAt)
{
    ImageListItemModel record;
    record.id = std::move(imageId);
    record.issueId = issueId;
    record.issueTitle = issueTitle;
    // The URLs are made when read: the record keeps the names.
    if (location && FileUtility::isPlainFileName(*location))
        record.location = DocumentUrl::inFolder(images, *location);
    if (thumbLocation && FileUtility::isPlainFileName(*thumbLocation))
        record.thumbLocation = DocumentUrl::inFolder(thumbs, *thumbLocation, thumbRevision);
    // The clock is read only for a row without a time.
    record.createdAt = createdAt ? *createdAt : QDateTime::currentDateTime();
    return record;
}

// The documents URL is read once and both folders are taken under it; an image row with no issue
// gets absent issueId and issueTitle.
ImageListItemModel::ImageListItemModel(const IssueImageDataModel &dataModel, const FileUtility &files)
{
    const QUrl &documents = files.userDocumentUrl();
    *this = records::imageRecord(DocumentFolder::of(documents, FileUtility::imagesFolder),
                                 DocumentFolder::of(documents, FileUtility::thumbFolder), dataModel.imageId,
                                 dataModel.issue ? OptionalText(dataModel.issue->issueId) : OptionalText(),
                                 dataModel.issue ? OptionalText(dataModel.issue->title) : OptionalText(),
                                 dataModel.location, dataModel.thumbLocation, dataModel.thumbRevision, dataModel.createdAt);
}

// For fileName a.jpg and revision 3 the result is the thumbnail folder's a.jpg with query v=3;
// setQuery replaces any query documentUrl gave.
QUrl ImageListItemModel::thumbnailUrl(const FileUtility &files, const QString &fileName, const QString &revision)
{
    QUrl url = files.documentUrl(FileUtility::thumbFolder, fileName);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), revision);
    url.setQuery(query);
    return url;
}

// thumbRevision has no term of its own here; it reaches the hash only through what thumbLocation
// holds.
size_t qHash(const ImageListItemModel &record, size_t hashSeed)
{
    hashSeed = hashOptional(record.id, hashSeed);
    hashSeed = hashOptional(record.issueId, hashSeed);
    hashSeed = qHash(record.location, hashSeed);
    hashSeed = qHash(record.thumbLocation, hashSeed);
    hashSeed = hashOptional(record.issueTitle, hashSeed);
    return qHashMulti(hashSeed, record.createdAt);
}

// Matches on id alone: a matching element is replaced by updated whole, the rest pass through.
ImageListItemModel replaceUpdatedImage(const ImageListItemModel &element, const ImageListItemModel &updated)
{
    return element.id == updated.id ? updated : element;
}

// Same length and order as the input; when no id matches, the result equals images.
QList<ImageListItemModel> replaceUpdatedImage(const QList<ImageListItemModel> &images,
                                              const ImageListItemModel &updated)
{
    QList<ImageListItemModel> replaced;
    replaced.reserve(images.size());
    for (const ImageListItemModel &element : images)
        replaced.append(replaceUpdatedImage(element, updated));
    return replaced;
}

// Photographs are built in stored order; finishIssue then sorts them and sets thumbImage, so it
// must run after the loop.
IssueListItemModel::IssueListItemModel(const IssueListItemDataModel &dataModel, const FileUtility &files)
    : id(dataModel.issueId)
    , order(dataModel.order)
    , title(nonEmpty(dataModel.title))
    , comment(nonEmpty(dataModel.comment))
    , assignee(nonEmpty(dataModel.assignedTo))
    , createdAt(dataModel.createdAt)
{
    images.reserve(dataModel.images.size());
    for (const IssueImageDataModel &image : dataModel.images)
        images.append(ImageListItemModel(image, files));
    records::finishIssue(*this);
}

// Oldest first, ties by id: two photographs both at 10:00 with ids b and a come out a, b. With no
// photographs thumbImage is left as it was.
void records::finishIssue(IssueListItemModel &issue)
{
    QList<ImageListItemModel> &images = issue.images;
    std::stable_sort(images.begin(), images.end(), [](const ImageListItemModel &a, const ImageListItemModel &b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return a.id < b.id;
    });
    if (!images.isEmpty())
        issue.thumbImage = images.constFirst().location;
}

QVariantList IssueListItemModel::imageList() const
{
    return toVariantList(images);
}

// Images come last through hashList, so an edit to any photograph record feeds into its issue's
// hash.
size_t qHash(const IssueListItemModel &record, size_t hashSeed)
{
    hashSeed = hashOptional(record.id, hashSeed);
    hashSeed = qHashMulti(hashSeed, record.order);
    hashSeed = hashOptional(record.title, hashSeed);
    hashSeed = hashOptional(record.comment, hashSeed);
    hashSeed = hashOptional(record.assignee, hashSeed);
    hashSeed = qHash(record.thumbImage, hashSeed);
    hashSeed = hashOptional(record.createdAt, hashSeed);
    return hashList(record.images, hashSeed);
}

// Orders by order, then creation time, then id: issues with order 2 follow one with order 1, and
// among themselves go by createdAt. An absent createdAt compares below any present time.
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

// title is copied as stored, while the other texts go through nonEmpty; issues are built in stored
// order and sorted by finishProject.
ProjectListItemModel::ProjectListItemModel(const ProjectListItemDataModel &dataModel, const FileUtility &files)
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
        issues.append(IssueListItemModel(issue, files));
    records::finishProject(*this);
}

// Relies on each issue having been finished, so images.constFirst() is its oldest photograph. For
// issues [none, two photographs] in sorted order, the project takes the second issue's oldest
// photograph.
void records::finishProject(ProjectListItemModel &project)
{
    sortIssues(project.issues);
    const auto withPhotograph = std::find_if(project.issues.cbegin(), project.issues.cend(),
                                             [](const IssueListItemModel &issue) { return !issue.images.isEmpty(); });
    if (withPhotograph != project.issues.cend())
        project.thumbImage = withPhotograph->images.constFirst().location;
}

QVariantList ProjectListItemModel::issueList() const
{
    return toVariantList(issues);
}

// Issues come last, each with its images, so the hash covers the whole project tree.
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
    hashSeed = qHash(record.thumbImage, hashSeed);
    hashSeed = hashOptional(record.unreadIssueCount, hashSeed);
    return hashList(record.issues, hashSeed);
}

} // namespace plumbrook
