#pragma once

#include "foundation/records/ImageListItemModel.h"

#include <QList>
#include <QVariantList>

namespace plumbrook {

/**
 * What screens see of one issue: its texts (empty read from the store becomes absent), its
 * photographs oldest first, and `thumbImage`, the first photograph's file URL. A plain value,
 * identified by `id`, equal only when every field (photographs included) is equal.
 */
struct IssueListItemModel
{
    Q_GADGET
    QML_VALUE_TYPE(issueListItemModel)
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(qint64 order MEMBER order CONSTANT)
    Q_PROPERTY(QString title READ titleText CONSTANT)
    Q_PROPERTY(QString comment READ commentText CONSTANT)
    Q_PROPERTY(QString assignee READ assigneeText CONSTANT)
    /** Whether there is a comment or an assignee at all; an empty text counts as one. */
    Q_PROPERTY(bool hasComment READ hasComment CONSTANT)
    Q_PROPERTY(bool hasAssignee READ hasAssignee CONSTANT)
    Q_PROPERTY(QUrl thumbImage READ thumbImageUrl CONSTANT)
    Q_PROPERTY(QDateTime createdAt READ createdAtTime CONSTANT)
    /** The photographs as a list of imageListItemModel. */
    Q_PROPERTY(QVariantList images READ imageList CONSTANT)

public:
    OptionalText id;
    qint64 order = 0;
    OptionalText title;
    OptionalText comment;
    OptionalText assignee;
    DocumentUrl thumbImage;
    std::optional<QDateTime> createdAt;
    QList<ImageListItemModel> images;

    IssueListItemModel() = default;
    IssueListItemModel(const IssueListItemDataModel &dataModel, const FileUtility &files);

    QString idText() const { return id.value_or(QString()); }
    QString titleText() const { return title.value_or(QString()); }
    QString commentText() const { return comment.value_or(QString()); }
    QString assigneeText() const { return assignee.value_or(QString()); }
    bool hasComment() const { return comment.has_value(); }
    bool hasAssignee() const { return assignee.has_value(); }
    QUrl thumbImageUrl() const { return thumbImage.value_or(QUrl()); }
    QDateTime createdAtTime() const { return createdAt.value_or(QDateTime()); }
    QVariantList imageList() const;

    friend bool operator==(const IssueListItemModel &, const IssueListItemModel &) = default;
};

size_t qHash(const IssueListItemModel &record, size_t hashSeed = 0);

/** Sorts issues by `order`, then creation time, then identifier, so equal orders stay stable. */
void sortIssues(QList<IssueListItemModel> &issues);

} // namespace plumbrook

Q_DECLARE_METATYPE(plumbrook::IssueListItemModel)
