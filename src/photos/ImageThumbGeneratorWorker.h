#pragma once

#include "foundation/records/ImageListItemModel.h"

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
 * Made and fed on the main thread.
 */
class ImageThumbGeneratorWorker : public QObject
{
    Q_OBJECT

public:
    ImageThumbGeneratorWorker(std::shared_ptr<ImageEditingRepository> imageEditorRepository,
                              std::shared_ptr<ProjectListDataSource> projectDataSource,
                              NotificationCenter &center, const FileUtility &files, QObject *parent = nullptr);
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

private:
    void generateNow(const ImageListItemModel &record);
    void postThumbnailUpdated(const ImageListItemModel &record);

    std::shared_ptr<ImageEditingRepository> m_imageEditorRepository;
    std::shared_ptr<ProjectListDataSource> m_projectDataSource;
    NotificationCenter &m_center;
    const FileUtility &m_files;
    QThreadPool m_queue;
    /** The last queued request of each photograph; touched on the main thread only. */
    QHash<QString, QFuture<void>> m_tails;
};

} // namespace plumbrook
