#pragma once

#include "foundation/records/ImageListItemModel.h"
#include "foundation/ui/TaskResult.h"
#include "platform/clock/Clock.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace plumbrook {

class FileUtility;
class ImageEditingRepository;
class KeptChanges;
class NotificationCenter;
class ProjectListDataSource;

/**
 * Keeps each photograph's annotated thumbnail in step with its drawing: on "ImageAnnotationUpdated"
 * it renders the photograph with its drawing, writes Documents/thumb/<photo name> (JPEG 0.8),
 * records it in the photograph's row and posts "OnThumbnailUpdated" with the new URL (none when
 * there is no drawing any more, after clearing the row and the file).
 *
 * Requests for one photograph run one after another in the order received, so the newest drawing
 * always ends on disk and in the row; different photographs render in parallel on the worker's pool.
 * A busy or full store keeps a row that it could not take: the row is written again every
 * retryDelay until it is stored, unless a newer request for the photograph takes its place.
 * Such a row is kept in the app's KeptChanges too, so that a quit or a crash does not leave the
 * thumbnail file unnamed (and the launch cleanup moving it aside); the next launch hands it back
 * through adoptKeptRows(). The file follows the outcome of each row write of the photograph.
 * Made and fed on the main thread.
 */
class ImageThumbGeneratorWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retryDelay{3000};

    ImageThumbGeneratorWorker(std::shared_ptr<ImageEditingRepository> imageEditorRepository,
                              std::shared_ptr<ProjectListDataSource> projectDataSource,
                              NotificationCenter &center, const FileUtility &files,
                              std::shared_ptr<Clock> clock = Clock::system(), std::shared_ptr<KeptChanges> kept = nullptr,
                              QObject *parent = nullptr);
    ~ImageThumbGeneratorWorker() override;

    /** The process-wide worker over the container's repositories, made on first use. */
    static ImageThumbGeneratorWorker &shared();

    /** The observer's entry for "ImageAnnotationUpdated". */
    void handleNotification(const QVariant &object);

    /** Queues the thumbnail of one photograph behind that photograph's earlier requests. */
    QFuture<void> generateThumbnail(const ImageListItemModel &record);

    /** Writes the JPEG atomically under Documents/thumb; the written file's path, or none. */
    std::optional<QString> saveThumbnail(const QImage &image, const ImageListItemModel &record);

    /** Blocks until every queued request has finished (for shutdown and tests). */
    void waitForDone();

    /** Whether a row the store could not take waits for the retry. */
    bool hasRowsToRetry() const { return !m_owedRows.isEmpty(); }

    /**
     * Takes the rows an earlier run kept (the thumbnail's file name, or none to clear it) and
     * writes them now, as rows the store could not take. A photograph with a request of this run
     * is left to it; a row that names a thumbnail file no longer there is dropped.
     */
    void adoptKeptRows(const QHash<QString, std::optional<QString>> &rows);

private:
    /** A thumbnail row the store could not take, and the request that made it. */
    struct OwedRow
    {
        quint64 request = 0;
        std::optional<QString> thumbLocation;
    };

    void generateNow(const ImageListItemModel &record, quint64 request);
    /** Records the thumbnail in the row (pool thread); a busy or full store keeps it for the retry. */
    TaskResult<void> recordRow(const QString &imageId, quint64 request, const std::optional<QString> &thumbLocation);
    QFuture<void> enqueue(const QString &imageId, std::function<void()> job);
    void keepRow(const QString &imageId, const OwedRow &row);
    void retryRows();
    void postThumbnailUpdated(const ImageListItemModel &record);

    std::shared_ptr<ImageEditingRepository> m_imageEditorRepository;
    std::shared_ptr<ProjectListDataSource> m_projectDataSource;
    NotificationCenter &m_center;
    const FileUtility &m_files;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<KeptChanges> m_kept;
    std::unique_ptr<ClockTimer> m_retry;
    QThreadPool m_queue;
    /** The last queued request of each photograph; touched on the main thread only. */
    QHash<QString, QFuture<void>> m_tails;
    /** How many requests each photograph had; main thread only. */
    QHash<QString, quint64> m_requests;
    /** Rows waiting for the retry, by photograph; main thread only. */
    QHash<QString, OwedRow> m_owedRows;
};

} // namespace plumbrook
