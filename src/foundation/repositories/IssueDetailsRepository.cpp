/*
 * Connects the issue screen to the shared data source and writes annotation files. Reads and
 * updates run in a store turn via context()->perform, where the returned row becomes an
 * IssueListItemModel built with the data source's files; creating issues, adding photographs and
 * deletes hand back the data source's futures unchanged. Annotation saves bypass the store and run
 * on a one-thread pool, so writes and deletes for one photograph reach disk in the order they were
 * called.
 */
#include "foundation/repositories/IssueDetailsRepository.h"

#include "foundation/Logging.h"
#include "foundation/files/FileUtility.h"

#include <QtConcurrent>

namespace plumbrook {

namespace {

/** One thread: annotation writes and deletes land on disk in the order they were asked for. */
QThreadPool &annotationWriter()
{
    // Function-local statics are initialised once, even when first reached from two threads, so
    // the single thread is set before any task is queued.
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        pool.setObjectName(QStringLiteral("AnnotationWriter"));
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

} // namespace

IssueDetailsRepositoryimpl::IssueDetailsRepositoryimpl(std::shared_ptr<ProjectListDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

QFuture<TaskResult<IssueListItemModel>> IssueDetailsRepositoryimpl::getIssueDetails(const QString &id)
{
    // The data source is copied by shared pointer into the turn; the row is converted there, on
    // the store thread.
    return m_dataSource->context()->perform([dataSource = m_dataSource, id](StoreConnection &) {
        return dataSource->getIssueDetails(id).result().map(
            [&dataSource](const IssueListItemDataModel &issue) { return IssueListItemModel(issue, dataSource->files()); });
    });
}

QFuture<TaskResult<QString>> IssueDetailsRepositoryimpl::createIssue(const QString &projectId,
                                                                    const std::optional<QString> &title,
                                                                    const std::optional<QString> &comment,
                                                                    const std::optional<QString> &assignee)
{
    return m_dataSource->createIssue(projectId, title, comment, assignee);
}

QFuture<TaskResult<IssueListItemModel>> IssueDetailsRepositoryimpl::updateIssue(const QString &issueId,
                                                                                const QString &title,
                                                                                const QString &comment,
                                                                                const QString &assignee)
{
    // [=] copies the four strings into the turn, so the caller's arguments need not outlive the
    // call.
    return m_dataSource->context()->perform([=, dataSource = m_dataSource](StoreConnection &) {
        return dataSource->updateIssue(issueId, title, comment, assignee)
            .result()
            .map([&dataSource](const IssueListItemDataModel &issue) { return IssueListItemModel(issue, dataSource->files()); });
    });
}

QFuture<TaskResult<void>> IssueDetailsRepositoryimpl::addImageToIssue(const QString &issueId, const QImage &image)
{
    // Not inside a store turn: encoding runs on the pool first.
    return m_dataSource->addImageToIssue(issueId, image);
}

QFuture<TaskResult<void>> IssueDetailsRepositoryimpl::deleteIssue(const QString &id)
{
    return m_dataSource->deleteIssue(id);
}

QFuture<TaskResult<void>> IssueDetailsRepositoryimpl::deleteImage(const QString &id)
{
    return m_dataSource->deleteImage(id);
}

QFuture<TaskResult<void>> IssueDetailsRepositoryimpl::saveAnnotation(const ImageListItemModel &record,
                                                                     const std::optional<QByteArray> &data)
{
    // Without a photograph URL there is nothing to name the file after: success is returned at
    // once and no task is queued.
    if (!record.location)
        return QtFuture::makeReadyFuture(TaskResult<void>::success());
    // Only the base name goes to the worker; the folder comes from files() inside the task.
    const QString name = FileUtility::baseName(record.location->fileName());
    // name and data are copied into the task, whose future carries saveAnnotationFile's result.
    return QtConcurrent::run(&annotationWriter(), [dataSource = m_dataSource, name, data] {
        qCInfo(lcRepository).noquote() << QStringLiteral("File name ") + name;
        return saveAnnotationFile(dataSource->files(), name, data);
    });
}

} // namespace plumbrook
