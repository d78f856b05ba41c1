/*
 * Declares a ProjectListDataSource implementation that keeps only a shared ObjectStore pointer and
 * a reference to a FileUtility. Its overrides cover projects, issues and images, and each returns
 * a QFuture, so callers wait on or chain results instead of blocking. context() and files() hand
 * back the two members as they stand.
 */
#pragma once

#include "foundation/store/ProjectListDataSource.h"

namespace plumbrook {

/** The data source over the one store context. Holds nothing else; make as many as you like. */
class ProjectListDataSourceImpl : public ProjectListDataSource
{
public:
    /** `files` outlives the data source (the container's, or a test's). */
    ProjectListDataSourceImpl(std::shared_ptr<ObjectStore> context, const FileUtility &files);

    QFuture<TaskResult<QList<ProjectListItemDataModel>>> fetchProjects() override;
    QFuture<TaskResult<QList<ProjectListItemModel>>> fetchProjectRecords() override;
    QFuture<TaskResult<QList<ProjectListItemModel>>> fetchProjectSummaries() override;
    QFuture<TaskResult<QString>> createProject(const CreateProjectInfo &info) override;
    QFuture<TaskResult<void>> updateProject(const QString &id, const UpdateProjectInfo &info) override;
    QFuture<TaskResult<void>> deleteProjects(const QStringList &ids) override;
    QFuture<TaskResult<ProjectListItemDataModel>> getProjectDetails(const QString &id) override;
    // The future yields a list of TaskResult values rather than one, so the outcome for each image
    // is reported separately instead of one failure standing for the whole batch.
    QFuture<QList<TaskResult<IssueImageDataModel>>> addIssuesWithImages(const QString &projectId,
                                                                         const QList<QImage> &images) override;
    QFuture<TaskResult<IssueImageDataModel>> addIssueWithImage(const QString &projectId, const QImage &image) override;
    QFuture<TaskResult<IssueListItemDataModel>> getIssueDetails(const QString &id) override;
    // Title, comment and assignee are optional here, unlike updateIssue, which takes plain
    // strings; the future yields a QString on success.
    QFuture<TaskResult<QString>> createIssue(const QString &projectId, const std::optional<QString> &title,
                                             const std::optional<QString> &comment,
                                             const std::optional<QString> &assignee) override;
    QFuture<TaskResult<IssueListItemDataModel>> updateIssue(const QString &issueId, const QString &title,
                                                            const QString &comment, const QString &assignee) override;
    QFuture<TaskResult<void>> addImageToIssue(const QString &issueId, const QImage &image) override;
    QFuture<TaskResult<void>> deleteIssue(const QString &id) override;
    QFuture<TaskResult<void>> deleteImage(const QString &id) override;
    // Takes many issue ids at once with their new integer orders, so several orders change in one
    // call and one result.
    QFuture<TaskResult<void>> updateIssueOrders(const QHash<QString, int> &orders) override;
    // The optional lets a caller pass no location at all, which is distinct from passing an empty
    // string.
    QFuture<TaskResult<void>> updateThumbLocation(const QString &imageId,
                                                  const std::optional<QString> &thumbLocation) override;

    // Returns a reference to the member, valid only while this object lives; a caller that copies
    // it shares ownership of the store.
    const std::shared_ptr<ObjectStore> &context() const override { return m_context; }
    const FileUtility &files() const override { return m_files; }

private:
    // Shared ownership keeps the store alive as long as any data source or caller holds a copy.
    std::shared_ptr<ObjectStore> m_context;
    // A reference member deletes the implicit copy assignment, so instances can be
    // copy-constructed but not reassigned.
    const FileUtility &m_files;
};

} // namespace plumbrook
