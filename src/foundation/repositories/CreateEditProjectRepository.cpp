/*
 * Passes the project form's calls to the shared data source: details are fetched and made into a
 * ProjectListItemModel within a store turn, while create and update return the data source's
 * futures as they are.
 */
#include "foundation/repositories/CreateEditProjectRepository.h"

namespace plumbrook {

CreateEditProjectRepositoryImpl::CreateEditProjectRepositoryImpl(std::shared_ptr<ProjectListDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

QFuture<TaskResult<ProjectListItemModel>> CreateEditProjectRepositoryImpl::getProjectDetails(const QString &id)
{
    // The shared pointer is copied into the turn, keeping the data source alive while it runs;
    // result() waits for the inner fetch.
    return m_dataSource->context()->perform([dataSource = m_dataSource, id](StoreConnection &) {
        return dataSource->getProjectDetails(id).result().map(
            [&dataSource](const ProjectListItemDataModel &project) {
                return ProjectListItemModel(project, dataSource->files());
            });
    });
}

QFuture<TaskResult<QString>> CreateEditProjectRepositoryImpl::createProject(const CreateProjectInfo &info)
{
    return m_dataSource->createProject(info);
}

QFuture<TaskResult<void>> CreateEditProjectRepositoryImpl::updateProject(const QString &id, const UpdateProjectInfo &info)
{
    return m_dataSource->updateProject(id, info);
}

} // namespace plumbrook
