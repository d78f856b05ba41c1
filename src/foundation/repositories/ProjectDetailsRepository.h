#pragma once

#include "foundation/records/ProjectListItemModel.h"
#include "foundation/repositories/IssueDetailsRepository.h"
#include "foundation/repositories/SettingRepository.h"

namespace plumbrook {

/**
 * The project screen's way to the store and the settings. Asynchronous except the settings
 * read; deliver results to a view model with whenFinished().
 */
class ProjectDetailsRepository
{
public:
    virtual ~ProjectDetailsRepository() = default;

    /** A failure carries no message. */
    virtual QFuture<TaskResult<ProjectListItemModel>> getProjectDetails(const QString &id) = 0;
    /** One new issue per photograph, in order; one result per photograph. */
    virtual QFuture<QList<TaskResult<ImageListItemModel>>> addIssuesWithImages(const QString &projectId,
                                                                                const QList<QImage> &images) = 0;
    /** Issue identifier to its 0-based position in the displayed list. */
    virtual QFuture<TaskResult<void>> updateIssueOrders(const QHash<QString, int> &orders) = 0;
    virtual std::optional<AppSettings> getAppSettings() const = 0;
    virtual QFuture<TaskResult<void>> saveAnnotation(const ImageListItemModel &record, const std::optional<QByteArray> &data) = 0;
};

class ProjectDetailsRepositoryImpl : public ProjectDetailsRepository
{
public:
    ProjectDetailsRepositoryImpl(std::shared_ptr<ProjectListDataSource> dataSource,
                                 std::shared_ptr<SettingRepository> settingRepository,
                                 std::shared_ptr<IssueDetailsRepository> issueDetailsRepositor);

    QFuture<TaskResult<ProjectListItemModel>> getProjectDetails(const QString &id) override;
    QFuture<QList<TaskResult<ImageListItemModel>>> addIssuesWithImages(const QString &projectId,
                                                                        const QList<QImage> &images) override;
    QFuture<TaskResult<void>> updateIssueOrders(const QHash<QString, int> &orders) override;
    std::optional<AppSettings> getAppSettings() const override;
    QFuture<TaskResult<void>> saveAnnotation(const ImageListItemModel &record, const std::optional<QByteArray> &data) override;

    const std::shared_ptr<ProjectListDataSource> &dataSource() const { return m_dataSource; }
    const std::shared_ptr<SettingRepository> &settingRepository() const { return m_settingRepository; }
    const std::shared_ptr<IssueDetailsRepository> &issueDetailsRepositor() const { return m_issueDetailsRepositor; }

private:
    std::shared_ptr<ProjectListDataSource> m_dataSource;
    std::shared_ptr<SettingRepository> m_settingRepository;
    std::shared_ptr<IssueDetailsRepository> m_issueDetailsRepositor;
};

} // namespace plumbrook
