#pragma once

#include "foundation/records/ProjectListItemModel.h"
#include "foundation/store/ProjectListDataSource.h"

namespace plumbrook {

/** The project form's way to the store. Asynchronous; deliver results with whenFinished(). */
class CreateEditProjectRepository
{
public:
    virtual ~CreateEditProjectRepository() = default;

    /** A failure carries no message. */
    virtual QFuture<TaskResult<ProjectListItemModel>> getProjectDetails(const QString &id) = 0;
    /** The new project's identifier, or a failure to show. */
    virtual QFuture<TaskResult<QString>> createProject(const CreateProjectInfo &info) = 0;
    /** "Project not found" when it is gone, or a failure to show. */
    virtual QFuture<TaskResult<void>> updateProject(const QString &id, const UpdateProjectInfo &info) = 0;
};

class CreateEditProjectRepositoryImpl : public CreateEditProjectRepository
{
public:
    explicit CreateEditProjectRepositoryImpl(std::shared_ptr<ProjectListDataSource> dataSource);

    QFuture<TaskResult<ProjectListItemModel>> getProjectDetails(const QString &id) override;
    QFuture<TaskResult<QString>> createProject(const CreateProjectInfo &info) override;
    QFuture<TaskResult<void>> updateProject(const QString &id, const UpdateProjectInfo &info) override;

    const std::shared_ptr<ProjectListDataSource> &dataSource() const { return m_dataSource; }

private:
    std::shared_ptr<ProjectListDataSource> m_dataSource;
};

} // namespace plumbrook
