#pragma once

#include "foundation/repositories/SettingRepository.h"
#include "foundation/ui/TaskResult.h"
#include "platform/store/ObjectStore.h"

#include <QDateTime>
#include <QFuture>

#include <memory>

namespace plumbrook {

/** What one cleanup run found and removed. */
struct CleanupStatistics
{
    /** Photograph rows left after the orphan pass. */
    qsizetype imageRows = 0;
    qsizetype imagesInFolder = 0;
    qsizetype thumbsInFolder = 0;
    qsizetype deletedImages = 0;
    qsizetype deletedThumbs = 0;

    friend bool operator==(const CleanupStatistics &, const CleanupStatistics &) = default;
};

/** Removes rows and files that lost their owner. */
class ResourceCleanupWorker
{
public:
    virtual ~ResourceCleanupWorker() = default;
    virtual QFuture<TaskResult<CleanupStatistics>> cleanupObsoleteResources() = 0;
};

/**
 * The launch cleanup. First the rows: issues without a project, then photographs without an
 * issue. Then the files: photographs in Documents/images and thumbnails in Documents/thumb that
 * no row names, each removed thumbnail with its annotation document. Logs its statistics.
 *
 * Safe beside other store work: a file modified after the rows were read is never removed (it
 * may belong to a row written since), and an annotation stays while its photograph is named by
 * a row. Rows are read on the store thread; folders are listed and files removed on the pool.
 * Keeps no state between runs.
 */
class ResourceCleanupWorkerImpl : public ResourceCleanupWorker
{
public:
    ResourceCleanupWorkerImpl(std::shared_ptr<ObjectStore> context, std::shared_ptr<SettingRepository> settingRepositor);

    /** Deletes issue rows without a project, then photograph rows without an issue. */
    virtual QFuture<TaskResult<void>> deleteOrphanRecords();
    QFuture<TaskResult<CleanupStatistics>> cleanupObsoleteResources() override;

    const std::shared_ptr<ObjectStore> &context() const { return m_context; }

private:
    std::shared_ptr<ObjectStore> m_context;
    std::shared_ptr<SettingRepository> m_settingRepositor;
};

} // namespace plumbrook
