#pragma once

#include "foundation/records/ProjectListItemModel.h"

namespace plumbrook::records {

/**
 * The steps of building records, shared by the records' constructors and the store's one-pass
 * project list reader, so both give the same records field for field.
 */

/** Screens show an empty stored text as absent. */
inline std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

/**
 * A photograph record from a row's values. A file name that is not a plain name counts as
 * absent; a missing creation time becomes the time of building.
 */
ImageListItemModel imageRecord(const DocumentFolder &images, const DocumentFolder &thumbs, OptionalText imageId,
                               const OptionalText &issueId, const OptionalText &issueTitle,
                               const std::optional<QString> &location, const std::optional<QString> &thumbLocation,
                               qint32 thumbRevision, const std::optional<QDateTime> &createdAt);

/** Sorts the issue's photographs oldest first and picks its thumbImage. */
void finishIssue(IssueListItemModel &issue);

/** Sorts the project's issues and picks its thumbImage. */
void finishProject(ProjectListItemModel &project);

} // namespace plumbrook::records
