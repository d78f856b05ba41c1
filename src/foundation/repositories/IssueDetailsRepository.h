#pragma once

#include "foundation/records/IssueListItemModel.h"
#include "foundation/store/ProjectListDataSource.h"

namespace plumbrook {

/**
 * The issue screen's way to the store, and the project screen's way to annotation files.
 * Every operation is asynchronous; records are built on the store thread. Deliver results to a
 * view model with whenFinished().
 */
class IssueDetailsRepository
{
public:
    virtual ~IssueDetailsRepository() = default;

    virtual QFuture<TaskResult<IssueListItemModel>> getIssueDetails(const QString &id) = 0;
    virtual QFuture<TaskResult<QString>> createIssue(const QString &projectId, const std::optional<QString> &title,
                                                     const std::optional<QString> &comment,
                                                     const std::optional<QString> &assignee) = 0;
    /** A blank issue, as the issue screen makes it: "Issue <n>" at the end of the project. */
    QFuture<TaskResult<QString>> createIssue(const QString &projectId)
    {
        return createIssue(projectId, std::nullopt, std::nullopt, std::nullopt);
    }
    virtual QFuture<TaskResult<IssueListItemModel>> updateIssue(const QString &issueId, const QString &title,
                                                                const QString &comment, const QString &assignee) = 0;
    virtual QFuture<TaskResult<void>> addImageToIssue(const QString &issueId, const QImage &image) = 0;
    virtual QFuture<TaskResult<void>> deleteIssue(const QString &id) = 0;
    virtual QFuture<TaskResult<void>> deleteImage(const QString &id) = 0;
    /**
     * Writes the photograph's annotation document, or deletes it when `data` is none; a record
     * without a photograph succeeds at once without writing. The store is not changed; post
     * "ImageAnnotationUpdated" with the record once this succeeds. Fails with "Unable to save
     * annotation".
     */
    virtual QFuture<TaskResult<void>> saveAnnotation(const ImageListItemModel &record, const std::optional<QByteArray> &data) = 0;
};

class IssueDetailsRepositoryimpl : public IssueDetailsRepository
{
public:
    explicit IssueDetailsRepositoryimpl(std::shared_ptr<ProjectListDataSource> dataSource);

    using IssueDetailsRepository::createIssue;

    QFuture<TaskResult<IssueListItemModel>> getIssueDetails(const QString &id) override;
    QFuture<TaskResult<QString>> createIssue(const QString &projectId, const std::optional<QString> &title,
                                             const std::optional<QString> &comment,
                                             const std::optional<QString> &assignee) override;
    QFuture<TaskResult<IssueListItemModel>> updateIssue(const QString &issueId, const QString &title,
                                                        const QString &comment, const QString &assignee) override;
    QFuture<TaskResult<void>> addImageToIssue(const QString &issueId, const QImage &image) override;
    QFuture<TaskResult<void>> deleteIssue(const QString &id) override;
    QFuture<TaskResult<void>> deleteImage(const QString &id) override;
    QFuture<TaskResult<void>> saveAnnotation(const ImageListItemModel &record, const std::optional<QByteArray> &data) override;

    const std::shared_ptr<ProjectListDataSource> &dataSource() const { return m_dataSource; }

private:
    std::shared_ptr<ProjectListDataSource> m_dataSource;
};

} // namespace plumbrook
