#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace plumbrook {

/**
 * Snapshots of the store's three entities, read on the store thread with the relationships
 * the records need already loaded. Plain values; the screens see records, not these.
 */

/** A photograph row (table IssueImageDataModel). */
struct IssueImageDataModel
{
    /** The to-one `issue`, as far as the photograph record needs it. */
    struct IssueLink
    {
        QString issueId;
        std::optional<QString> title;

        friend bool operator==(const IssueLink &, const IssueLink &) = default;
    };

    QString imageId;
    /** The photograph's file name in Documents/images. */
    std::optional<QString> location;
    /** The thumbnail's file name in Documents/thumb. */
    std::optional<QString> thumbLocation;
    qint32 thumbRevision = 0;
    std::optional<QDateTime> createdAt;
    std::optional<IssueLink> issue;

    friend bool operator==(const IssueImageDataModel &, const IssueImageDataModel &) = default;
};

/** An issue row (table IssueListItemDataModel) with its photographs. */
struct IssueListItemDataModel
{
    QString issueId;
    std::optional<QString> title;
    std::optional<QString> comment;
    std::optional<QString> assignedTo;
    qint32 order = 0;
    std::optional<QDateTime> createdAt;
    /** The to-one `project`; none once the project is gone. */
    std::optional<QString> projectId;
    QList<IssueImageDataModel> images;

    friend bool operator==(const IssueListItemDataModel &, const IssueListItemDataModel &) = default;
};

/** A project row (table ProjectListItemDataModel) with its issues and their photographs. */
struct ProjectListItemDataModel
{
    QString projectId;
    std::optional<QString> title;
    std::optional<QString> shortDescription;
    std::optional<QDateTime> projectDate;
    std::optional<QString> reference;
    std::optional<QString> location;
    std::optional<QString> client;
    std::optional<QDateTime> createdAt;
    QList<IssueListItemDataModel> issues;

    friend bool operator==(const ProjectListItemDataModel &, const ProjectListItemDataModel &) = default;
};

/** The six fields the project form hands to the store. Texts are stored exactly as given. */
struct ProjectFields
{
    QString title;
    std::optional<QString> description;
    std::optional<QDateTime> projectDate;
    std::optional<QString> client;
    std::optional<QString> location;
    std::optional<QString> reference;
};

/** The fields of a new project. */
struct CreateProjectInfo : ProjectFields
{
};

/** The fields of an edited project; an absent value clears its attribute. */
struct UpdateProjectInfo : ProjectFields
{
};

/** A fresh identifier: 36 characters, upper-case hexadecimal in groups of 8-4-4-4-12. */
QString newUuidString();

} // namespace plumbrook
