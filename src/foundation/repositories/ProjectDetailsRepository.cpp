/*
 * Implements the project screen's repository by handing each call to the project data source, the
 * settings repository or the issue repository. Rows from the data source become list-item records
 * that also carry the data source's files. getProjectDetails reads and maps inside one store
 * context perform call. addIssuesWithImages starts the data source's insert when the call is made
 * and maps its rows in a later step. Order updates, settings reads and annotation saves pass
 * straight through.
 */
#include "foundation/repositories/ProjectDetailsRepository.h"

#include "foundation/store/FutureSteps.h"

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
    // The data source is captured as a shared pointer by value, so it outlives this call while the
    // work waits its turn in the store. `.result()` blocks inside that turn until the data
    // source's read is done.
    return m_dataSource->context()->perform([dataSource = m_dataSource, id](StoreConnection &) {
        // Only a successful read reaches the mapping lambda, which pairs the row with the data
        // source's files.
        return dataSource->getProjectDetails(id).result().map(
            [&dataSource](const ProjectListItemDataModel &project) {
                return ProjectListItemModel(project, dataSource->files());
            });
    });
}

QFuture<QList<TaskResult<ImageListItemModel>>> ProjectDetailsRepositoryImpl::addIssuesWithImages(
    const QString &projectId, const QList<QImage> &images)
{
    using Records = QList<TaskResult<ImageListItemModel>>;
    // The rows' job was queued first, so this one finds it running or done, or runs it here.
    return runSteps<Records>([rowsFuture = m_dataSource->addIssuesWithImages(projectId, images),
                              dataSource = m_dataSource]() -> std::optional<Records> {
        // When the rows' future gives no result, this step gives none either and no records are
        // built.
        const auto rows = awaitResult(rowsFuture);
        if (!rows)
            return std::nullopt;
        // One record per row, in the rows' order, each mapped on its own.
        Records records;
        records.reserve(rows->size());
        for (const auto &row : *rows)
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
