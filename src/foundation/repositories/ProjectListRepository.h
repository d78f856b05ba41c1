#pragma once

#include "foundation/records/ProjectListItemModel.h"
#include "foundation/repositories/SettingRepository.h"
#include "foundation/store/ProjectListDataSource.h"

namespace plumbrook {

/** The project list's way to the store and the settings. Deliver results with whenFinished(). */
class ProjectListRepository
{
public:
    virtual ~ProjectListRepository() = default;

    /** Every project as a record, in the store's order; a failure without a message. */
    virtual QFuture<TaskResult<QList<ProjectListItemModel>>> fetchProjects() = 0;
    /**
     * Every project as a summary (no issues, their number only), in the store's order: the
     * list's rows, ahead of the records. A failure without a message, not logged as one.
     */
    virtual QFuture<TaskResult<QList<ProjectListItemModel>>> fetchProjectSummaries() = 0;
    virtual QFuture<TaskResult<void>> deleteProjects(const QStringList &ids) = 0;
    virtual std::optional<AppSettings> getAppSettings() const = 0;
};

class ProjectListRepositoryImpl : public ProjectListRepository
{
public:
    ProjectListRepositoryImpl(std::shared_ptr<ProjectListDataSource> dataSource,
                              std::shared_ptr<SettingRepository> settingRepository,
                              std::shared_ptr<ObjectStore> coredataContext);

    QFuture<TaskResult<QList<ProjectListItemModel>>> fetchProjects() override;
    QFuture<TaskResult<QList<ProjectListItemModel>>> fetchProjectSummaries() override;
    QFuture<TaskResult<void>> deleteProjects(const QStringList &ids) override;
    std::optional<AppSettings> getAppSettings() const override;

    const std::shared_ptr<ProjectListDataSource> &dataSource() const { return m_dataSource; }
    const std::shared_ptr<SettingRepository> &settingRepository() const { return m_settingRepository; }
    const std::shared_ptr<ObjectStore> &coredataContext() const { return m_coredataContext; }

private:
    std::shared_ptr<ProjectListDataSource> m_dataSource;
    std::shared_ptr<SettingRepository> m_settingRepository;
    std::shared_ptr<ObjectStore> m_coredataContext;
};

} // namespace plumbrook
