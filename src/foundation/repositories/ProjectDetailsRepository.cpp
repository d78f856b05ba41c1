#include "foundation/repositories/ProjectDetailsRepository.h"

namespace plumbrook {

ProjectDetailsRepositoryImpl::ProjectDetailsRepositoryImpl(std::shared_ptr<ProjectListDataSource> dataSource,
                                                           std::shared_ptr<SettingRepository> settingRepository,
                                                           std::shared_ptr<IssueDetailsRepository> issueDetailsRepositor)
    : m_dataSource(std::move(dataSource))
    , m_settingRepository(std::move(settingRepository))
    , m_issueDetailsRepositor(std::move(issueDetailsRepositor))
{
}

QFuture<TaskResult<ProjectListItemModel>> ProjectDetailsRepositoryImpl::getProjectDetails(const QString &id)
{
    return m_dataSource->context()->perform([dataSource = m_dataSource, id](StoreConnection &) {
        return dataSource->getProjectDetails(id).result().map(
            [&dataSource](const ProjectListItemDataModel &project) {
                return ProjectListItemModel(project, dataSource->files());
            });
    });
}

QFuture<QList<TaskResult<ImageListItemModel>>> ProjectDetailsRepositoryImpl::addIssuesWithImages(
    const QString &projectId, const QList<QImage> &images)
{
    return m_dataSource->addIssuesWithImages(projectId, images)
        .then([dataSource = m_dataSource](const QList<TaskResult<IssueImageDataModel>> &rows) {
            QList<TaskResult<ImageListItemModel>> records;
            records.reserve(rows.size());
            for (const auto &row : rows)
                records.append(row.map([&dataSource](const IssueImageDataModel &image) {
                    return ImageListItemModel(image, dataSource->files());
                }));
            return records;
        });
}

QFuture<TaskResult<void>> ProjectDetailsRepositoryImpl::updateIssueOrders(const QHash<QString, int> &orders)
{
    return m_dataSource->updateIssueOrders(orders);
}

std::optional<AppSettings> ProjectDetailsRepositoryImpl::getAppSettings() const
{
    return m_settingRepository->getAppSettings();
}

QFuture<TaskResult<void>> ProjectDetailsRepositoryImpl::saveAnnotation(const ImageListItemModel &record,
                                                                       const std::optional<QByteArray> &data)
{
    return m_issueDetailsRepositor->saveAnnotation(record, data);
}

} // namespace plumbrook
