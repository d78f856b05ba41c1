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
    return m_coredataContext->perform([dataSource = m_dataSource](StoreConnection &) {
        return dataSource->fetchProjects().result().map([](const QList<ProjectListItemDataModel> &projects) {
            QList<ProjectListItemModel> records;
            records.reserve(projects.size());
            for (const ProjectListItemDataModel &project : projects)
                records.append(ProjectListItemModel(project));
            return records;
        });
    });
}

QFuture<TaskResult<void>> ProjectListRepositoryImpl::deleteProjects(const QStringList &ids)
{
    return m_dataSource->deleteProjects(ids);
}

std::optional<AppSettings> ProjectListRepositoryImpl::getAppSettings() const
{
    return m_settingRepository->getAppSettings();
}

} // namespace plumbrook
