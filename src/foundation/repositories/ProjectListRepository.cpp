/*
 * Implements the project list's repository by passing each call straight to the project data
 * source or the settings repository. The object store is only held and handed out through its
 * accessor; none of these calls uses it.
 */
#include "foundation/repositories/ProjectListRepository.h"

namespace plumbrook {

ProjectListRepositoryImpl::ProjectListRepositoryImpl(std::shared_ptr<ProjectListDataSource> dataSource,
                                                     std::shared_ptr<SettingRepository> settingRepository,
                                                     std::shared_ptr<ObjectStore> coredataContext)
    : m_dataSource(std::move(dataSource))
    , m_settingRepository(std::move(settingRepository))
    , m_coredataContext(std::move(coredataContext))
{
}

QFuture<TaskResult<QList<ProjectListItemModel>>> ProjectListRepositoryImpl::fetchProjects()
{
    // The data source builds the records in the same store turn that reads the rows.
    return m_dataSource->fetchProjectRecords();
}

QFuture<TaskResult<QList<ProjectListItemModel>>> ProjectListRepositoryImpl::fetchProjectSummaries()
{
    // Summaries come from their own data source call, separate from the full records of
    // fetchProjects.
    return m_dataSource->fetchProjectSummaries();
}

QFuture<TaskResult<void>> ProjectListRepositoryImpl::deleteProjects(const QStringList &ids)
{
    // The whole id list goes to the data source in one call, which gives a single result for all
    // of it.
    return m_dataSource->deleteProjects(ids);
}

std::optional<AppSettings> ProjectListRepositoryImpl::getAppSettings() const
{
    return m_settingRepository->getAppSettings();
}

} // namespace plumbrook
