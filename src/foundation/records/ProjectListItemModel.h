#pragma once

#include "foundation/records/IssueListItemModel.h"

namespace plumbrook {

/**
 * What screens see of one project: its fields (empty texts become absent, except the title),
 * its issues sorted, and `thumbImage`, the oldest photograph of the first issue that has one.
 * A summary (the project list's first read) has no issues, only their number in
 * `unreadIssueCount`. A plain value, identified by `id`, equal only when every field is equal.
 */
struct ProjectListItemModel
{
    Q_GADGET
    QML_VALUE_TYPE(projectListItemModel)
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString title READ titleText CONSTANT)
    Q_PROPERTY(QString description READ descriptionText CONSTANT)
    Q_PROPERTY(QDateTime projectDate READ projectDateTime CONSTANT)
    Q_PROPERTY(QString reference READ referenceText CONSTANT)
    Q_PROPERTY(QString location READ locationText CONSTANT)
    Q_PROPERTY(QString client READ clientText CONSTANT)
    Q_PROPERTY(QDateTime createdAt READ createdAtTime CONSTANT)
    Q_PROPERTY(QUrl thumbImage READ thumbImageUrl CONSTANT)
    /** The issues as a list of issueListItemModel (none in a summary). */
    Q_PROPERTY(QVariantList issues READ issueList CONSTANT)
    /** How many issues the project has, a summary's too. */
    Q_PROPERTY(int issueCount READ issueCount CONSTANT)

public:
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QDateTime> projectDate;
    std::optional<QString> reference;
    std::optional<QString> location;
    std::optional<QString> client;
    std::optional<QDateTime> createdAt;
    DocumentUrl thumbImage;
    /** The one field that may be replaced after building. */
    QList<IssueListItemModel> issues;
    /** Set only on a summary, whose issues were counted, not read. */
    std::optional<qsizetype> unreadIssueCount;

    ProjectListItemModel() = default;
    ProjectListItemModel(const ProjectListItemDataModel &dataModel, const FileUtility &files);

    QString idText() const { return id.value_or(QString()); }
    QString titleText() const { return title.value_or(QString()); }
    QString descriptionText() const { return description.value_or(QString()); }
    QDateTime projectDateTime() const { return projectDate.value_or(QDateTime()); }
    QString referenceText() const { return reference.value_or(QString()); }
    QString locationText() const { return location.value_or(QString()); }
    QString clientText() const { return client.value_or(QString()); }
    QDateTime createdAtTime() const { return createdAt.value_or(QDateTime()); }
    QUrl thumbImageUrl() const { return thumbImage.value_or(QUrl()); }
    QVariantList issueList() const;
    int issueCount() const { return int(unreadIssueCount.value_or(issues.size())); }

    friend bool operator==(const ProjectListItemModel &, const ProjectListItemModel &) = default;
};

size_t qHash(const ProjectListItemModel &record, size_t hashSeed = 0);

} // namespace plumbrook

Q_DECLARE_METATYPE(plumbrook::ProjectListItemModel)
