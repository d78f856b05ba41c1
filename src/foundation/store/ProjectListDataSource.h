#pragma once

#include "foundation/records/ProjectListItemModel.h"
#include "foundation/store/Entities.h"
#include "foundation/ui/TaskResult.h"
#include "platform/store/ObjectStore.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace plumbrook {

class FileUtility;

/**
 * Every read and write of projects, issues, photograph rows and photograph files.
 *
 * Each operation is one transaction on the store thread: it commits everything or nothing, and
 * photograph files written for rows that are rolled back are removed. Image scaling and JPEG
 * encoding run on the thread pool before the rows are written.
 *
 * Threading: call from any thread. Operations that touch no image also run inline when called
 * from store work (they return a finished future), so a repository can build its records in the
 * same store turn. Never wait on addIssueWithImage / addIssuesWithImages / addImageToIssue from
 * the store thread: they need the pool and then the store thread to finish.
 */
class ProjectListDataSource
{
public:
    virtual ~ProjectListDataSource() = default;

    /** Every project in the store's order, with its issues and their photographs. */
    virtual QFuture<TaskResult<QList<ProjectListItemDataModel>>> fetchProjects() = 0;
    /**
     * The same projects as records, read straight from the rows into the records: what the
     * project list shows, without the rows' own copy. Fails as fetchProjects() does.
     */
    virtual QFuture<TaskResult<QList<ProjectListItemModel>>> fetchProjectRecords() = 0;
    /**
     * The same projects as records without their issues, only counted (`unreadIssueCount`), with
     * the thumbImage the full records have: what a row of the project list shows, read in a
     * fraction of the time. Fails as fetchProjects() does, but logs only at debug level.
     */
    virtual QFuture<TaskResult<QList<ProjectListItemModel>>> fetchProjectSummaries() = 0;
    /** Inserts a project; the new project's identifier. */
    virtual QFuture<TaskResult<QString>> createProject(const CreateProjectInfo &info) = 0;
    /** Overwrites a project's six fields; "Project not found" when there is none. */
    virtual QFuture<TaskResult<void>> updateProject(const QString &id, const UpdateProjectInfo &info) = 0;
    /** Deletes the projects; their issues stay without a project until the launch cleanup. */
    virtual QFuture<TaskResult<void>> deleteProjects(const QStringList &ids) = 0;
    /** A project with its issues and photographs; a failure without a message when missing. */
    virtual QFuture<TaskResult<ProjectListItemDataModel>> getProjectDetails(const QString &id) = 0;

    /** One new issue per photograph, one after another; one result per photograph, in order. */
    virtual QFuture<QList<TaskResult<IssueImageDataModel>>> addIssuesWithImages(const QString &projectId,
                                                                                 const QList<QImage> &images) = 0;
    /** A new issue "Issue <count + 1>" at the end of the project, with the photograph scaled to 1440. */
    virtual QFuture<TaskResult<IssueImageDataModel>> addIssueWithImage(const QString &projectId, const QImage &image) = 0;

    /** An issue with its photographs; "Issue not found". */
    virtual QFuture<TaskResult<IssueListItemDataModel>> getIssueDetails(const QString &id) = 0;
    /** A blank issue at the end of the project; its identifier. "Invalid project Id", "Error saving issue". */
    virtual QFuture<TaskResult<QString>> createIssue(const QString &projectId, const std::optional<QString> &title,
                                                     const std::optional<QString> &comment,
                                                     const std::optional<QString> &assignee) = 0;
    /** Sets the three texts (empty becomes absent); the saved issue. "Issue not found", "Error saving issue". */
    virtual QFuture<TaskResult<IssueListItemDataModel>> updateIssue(const QString &issueId, const QString &title,
                                                                    const QString &comment, const QString &assignee) = 0;
    /** Stores a further photograph at its own size. */
    virtual QFuture<TaskResult<void>> addImageToIssue(const QString &issueId, const QImage &image) = 0;
    /** "Issue not found", "Unable to delete". The photographs go at the next launch cleanup. */
    virtual QFuture<TaskResult<void>> deleteIssue(const QString &id) = 0;
    /** Deletes the row, then the photograph, thumbnail and annotation files. "Image not found". */
    virtual QFuture<TaskResult<void>> deleteImage(const QString &id) = 0;
    /** Sets `order` for each issue in the map; others keep theirs. */
    virtual QFuture<TaskResult<void>> updateIssueOrders(const QHash<QString, int> &orders) = 0;
    /** Records a new thumbnail (or none) and raises the revision. "Image not found". */
    virtual QFuture<TaskResult<void>> updateThumbLocation(const QString &imageId,
                                                          const std::optional<QString> &thumbLocation) = 0;

    /** The store context the data source works on. */
    virtual const std::shared_ptr<ObjectStore> &context() const = 0;
    /** The folders its files are written to and its records point into. */
    virtual const FileUtility &files() const = 0;
};

/**
 * Writes Documents/annotations/<name>.annot atomically, or removes it when there is no data.
 * Touches no store. A failure is logged and comes back as "Unable to save annotation", so that
 * a drawing that was not stored is never shown as saved. Call off the UI thread.
 */
TaskResult<void> saveAnnotationFile(const FileUtility &files, const QString &name,
                                    const std::optional<QByteArray> &data);

} // namespace plumbrook
