#pragma once

#include "foundation/repositories/IssueDetailsRepository.h"
#include "foundation/ui/FutureHelpers.h"

#include <QCoreApplication>
#include <QPromise>

#include <deque>
#include <memory>

namespace plumbrook::test {

/**
 * The real issue repository with a window on it: it records the saves it is asked for and can
 * hold back loads, so a test decides when (and in which order) their results arrive.
 * UI thread only.
 */
class ObservedIssueRepository final : public IssueDetailsRepository
{
public:
    struct Save
    {
        QString issueId, title, comment, assignee;
        friend bool operator==(const Save &, const Save &) = default;
    };

    explicit ObservedIssueRepository(std::shared_ptr<IssueDetailsRepository> real)
        : m_real(std::move(real))
    {
    }

    /** While set, loads read the store at once but deliver only when released. */
    bool holdLoads = false;
    QList<Save> saves;
    int loads = 0;

    int heldLoads() const { return static_cast<int>(m_held.size()); }
    /** Delivers the held load at `index` (0: the first still held). */
    void releaseLoad(int index = 0)
    {
        auto held = std::move(m_held[static_cast<size_t>(index)]);
        m_held.erase(m_held.begin() + index);
        // Heard on the UI thread with a watcher: the store thread finishes the load.
        whenFinished(held->real, QCoreApplication::instance(), [held](const TaskResult<IssueListItemModel> &result) {
            held->promise.addResult(result);
            held->promise.finish();
        });
    }

    QFuture<TaskResult<IssueListItemModel>> getIssueDetails(const QString &id) override
    {
        ++loads;
        auto real = m_real->getIssueDetails(id);
        if (!holdLoads)
            return real;
        auto held = std::make_shared<Held>();
        held->real = real;
        held->promise.start();
        m_held.push_back(held);
        return held->promise.future();
    }
    QFuture<TaskResult<QString>> createIssue(const QString &projectId, const std::optional<QString> &title,
                                             const std::optional<QString> &comment,
                                             const std::optional<QString> &assignee) override
    {
        return m_real->createIssue(projectId, title, comment, assignee);
    }
    QFuture<TaskResult<IssueListItemModel>> updateIssue(const QString &issueId, const QString &title,
                                                        const QString &comment, const QString &assignee) override
    {
        saves.append({issueId, title, comment, assignee});
        return m_real->updateIssue(issueId, title, comment, assignee);
    }
    QFuture<TaskResult<void>> addImageToIssue(const QString &issueId, const QImage &image) override
    {
        return m_real->addImageToIssue(issueId, image);
    }
    QFuture<TaskResult<void>> deleteIssue(const QString &id) override { return m_real->deleteIssue(id); }
    QFuture<TaskResult<void>> deleteImage(const QString &id) override { return m_real->deleteImage(id); }
    QFuture<TaskResult<void>> saveAnnotation(const ImageListItemModel &record,
                                             const std::optional<QByteArray> &data) override
    {
        return m_real->saveAnnotation(record, data);
    }

private:
    struct Held
    {
        QFuture<TaskResult<IssueListItemModel>> real;
        QPromise<TaskResult<IssueListItemModel>> promise;
    };

    std::shared_ptr<IssueDetailsRepository> m_real;
    std::deque<std::shared_ptr<Held>> m_held;
};

} // namespace plumbrook::test
