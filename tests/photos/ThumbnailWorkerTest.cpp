/*
 * Tests for ImageThumbGeneratorWorker over a test store. A drawing is saved through the issue
 * details repository, and the worker is then asked for a thumbnail, either by an
 * imageAnnotationUpdated notification or by a direct generateThumbnail call. The worker writes the
 * thumbnail file into the thumb folder, updates the row's thumbLocation and thumbRevision, and
 * posts the record on onThumbnailUpdated, which the fixture collects in posted. The locked-store
 * fixture holds a write lock on a file-backed store so that row updates fail. Rows are then kept
 * and retried on a manual clock, persisted through KeptChanges, and handed to the next run with
 * adoptKeptRows.
 */
#include "foundation/files/FileUtility.h"
#include "../foundation/StoreConditions.h"
#include "../foundation/StoreFixture.h"
#include "ManualClock.h"

#include "foundation/repositories/IssueDetailsRepository.h"
#include "foundation/repositories/KeptChanges.h"
#include "foundation/ui/FutureHelpers.h"
#include "photos/AnnotatedRendering.h"
#include "photos/ImageThumbGeneratorWorker.h"
#include "platform/notifications/NotificationCenter.h"

#include <limnery/Drawing.h>
#include <limnery/DrawingJson.h>
#include <limnery/RectShape.h>

#include <QTemporaryDir>
#include <QUrlQuery>

namespace plumbrook {
namespace {

// A 100 by 100 drawing with one filled square from 20 to 80. Its centre lies inside the square, so
// the centre of any thumbnail takes the square's colour.
QByteArray squareDrawing(limnery::Color color)
{
    limnery::Drawing drawing(QSizeF(100, 100));
    auto rect = std::make_shared<limnery::RectShape>();
    rect->setA({20, 20});
    rect->setB({80, 80});
    rect->setStrokeColor(color);
    rect->setFillColor(color);
    drawing.add(rect);
    // value() takes the serialised bytes, assuming the write succeeds.
    return limnery::writeDrawing(drawing).value();
}

class ThumbnailWorker : public test::StoreFixture
{
protected:
    void SetUp() override
    {
        // The base setup runs first because it provides dataSource, notifications and the store
        // that the worker and the project need.
        StoreFixture::SetUp();
        // The worker gets the fixture's ManualClock, so its retries run only when a test advances
        // the clock.
        worker = std::make_unique<ImageThumbGeneratorWorker>(
            std::make_shared<ImageEditingRepositoryImpl>(FileUtility::shared()), dataSource, notifications,
            FileUtility::shared(), clock);
        // Every object posted on onThumbnailUpdated is appended to posted, in arrival order.
        notifications.observe(Notifications::onThumbnailUpdated, &receiver,
                              [this](const QVariant &object) { posted.append(object); });
        const QString projectId = createProject();
        const IssueImageDataModel row = test::await(dataSource->addIssueWithImage(projectId, photo(1440, 1080))).value();
        // The record is the photograph as the screens see it. Tests pass it to the worker and
        // compare posted records against it.
        record = ImageListItemModel(row, FileUtility::shared());
        issueId = row.issue->issueId;
    }

    void writeAnnotation(const QByteArray &data)
    {
        // An ASSERT in a void helper returns only from the helper, so the calling test continues
        // after a failed save.
        ASSERT_TRUE(test::await(repository().saveAnnotation(record, data)));
    }

    IssueDetailsRepositoryimpl &repository()
    {
        // Created on first use and then reused for the fixture's lifetime.
        if (!m_repository)
            m_repository = std::make_unique<IssueDetailsRepositoryimpl>(dataSource);
        return *m_repository;
    }

    IssueImageDataModel row()
    {
        // Reads the issue back from the store rather than from the record, so it shows what was
        // actually stored. The issue must have at least one image.
        const auto issue = test::await(dataSource->getIssueDetails(issueId)).value();
        return issue.images.constFirst();
    }

    /** Runs the worker's queue dry and lets the posts arrive. */
    void drain()
    {
        // Waits for the worker's queued tasks, then spins the event loop for 50 ms. The predicate
        // is always false, so the wait runs its full time and delivers queued posts.
        worker->waitForDone();
        test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    }

    // The thumbnail takes the photograph's file name inside the thumb folder, which is also the
    // name stored in the row.
    QString thumbPath() const { return documentPath(FileUtility::thumbFolder, record.location->fileName()); }

    // Shared with the worker, so retry delays pass only through advance().
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::unique_ptr<ImageThumbGeneratorWorker> worker;
    // The context object for the observer and the whenFinished callbacks.
    QObject receiver;
    QVariantList posted;
    ImageListItemModel record;
    QString issueId;

private:
    std::unique_ptr<IssueDetailsRepositoryimpl> m_repository;
};

TEST_F(ThumbnailWorker, WritesTheThumbnailRecordsItAndPostsItsUrl)
{
    writeAnnotation(squareDrawing(limnery::colors::blue));
    ASSERT_FALSE(QFile::exists(thumbPath())) << "the thumb folder is made by the first thumbnail";
    notifications.post(Notifications::imageAnnotationUpdated, record);
    ASSERT_TRUE(test::waitUntil([&] { return posted.size() == 1; }));

    QImage thumbnail(thumbPath());
    ASSERT_FALSE(thumbnail.isNull());
    // 720 by 540 is half of the 1440 by 1080 photograph, and (360, 270) is its centre.
    EXPECT_EQ(thumbnail.size(), QSize(720, 540));
    const QColor centre = thumbnail.pixelColor(360, 270);
    EXPECT_GT(centre.blue(), 220);
    EXPECT_LT(centre.red(), 40);

    const IssueImageDataModel stored = row();
    EXPECT_EQ(stored.thumbLocation, record.location->fileName());
    // The first stored thumbnail makes the revision 1, and each later write or clear raises it by
    // one.
    EXPECT_EQ(stored.thumbRevision, 1);

    const auto sent = posted.constFirst().value<ImageListItemModel>();
    ASSERT_TRUE(sent.thumbLocation);
    EXPECT_EQ(sent.thumbLocation->toLocalFile(), thumbPath());
    // The v query item must parse as a UUID.
    EXPECT_FALSE(QUuid::fromString(QUrlQuery(*sent.thumbLocation).queryItemValue(QStringLiteral("v"))).isNull());
    // The posted record's thumbLocation is swapped back, so every other field must match the
    // original.
    ImageListItemModel withoutThumb = sent;
    withoutThumb.thumbLocation = record.thumbLocation;
    EXPECT_EQ(withoutThumb, record) << "only the thumbnail location differs";
}

TEST_F(ThumbnailWorker, IgnoresObjectsThatAreNoPhotographRecord)
{
    test::LogCapture log;
    // A string is no ImageListItemModel, and a record without an id is the second kind of object
    // the worker must skip.
    notifications.post(Notifications::imageAnnotationUpdated, QStringLiteral("nothing"));
    ImageListItemModel withoutId = record;
    withoutId.id = std::nullopt;
    worker->generateThumbnail(withoutId);
    drain();
    EXPECT_TRUE(posted.isEmpty());
    // The request is logged on arrival, but no generation starts for either object.
    EXPECT_TRUE(log.contains(QStringLiteral("Received thumbnail generation request")));
    EXPECT_FALSE(log.contains(QStringLiteral("Generating thumnail ")));
}

TEST_F(ThumbnailWorker, AMissingPhotographPostsNoThumbnailAndWritesNothing)
{
    writeAnnotation(squareDrawing(limnery::colors::red));
    // The drawing exists but the photograph behind it is gone.
    ASSERT_TRUE(QFile::remove(record.location->toLocalFile()));
    worker->generateThumbnail(record);
    drain();
    // A missing photograph still posts exactly once, with no thumbnail location.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_FALSE(posted.constFirst().value<ImageListItemModel>().thumbLocation);
    EXPECT_FALSE(QFile::exists(thumbPath()));
}

TEST_F(ThumbnailWorker, ClearingTheDrawingClearsTheThumbnail)
{
    writeAnnotation(squareDrawing(limnery::colors::red));
    worker->generateThumbnail(record);
    drain();
    ASSERT_TRUE(QFile::exists(thumbPath()));

    // Saving empty data deletes the drawing, so the next request removes the thumbnail.
    writeAnnotation({}); // no data: the drawing is deleted
    worker->generateThumbnail(record);
    drain();
    // One post per request: the first carries the thumbnail and the second carries none.
    ASSERT_EQ(posted.size(), 2);
    EXPECT_FALSE(posted.last().value<ImageListItemModel>().thumbLocation);
    const IssueImageDataModel stored = row();
    EXPECT_FALSE(stored.thumbLocation) << "a later load must not bring the old thumbnail back";
    // The clear is the second thumbnail update, so the revision is 2.
    EXPECT_EQ(stored.thumbRevision, 2);
    EXPECT_FALSE(QFile::exists(thumbPath()));
}

// Each round saves red and then a second colour without waiting in between, and each save's
// callback announces the record. The thumbnail must show the second colour, and the revision must
// rise by two per round, so round 1 ends at 4.
TEST_F(ThumbnailWorker, TwoQuickSavesEndWithTheNewestDrawing)
{
    // Saved and announced back to back, as the screens do: each announcement once its write is done.
    for (int round = 0; round < 5; ++round) {
        const limnery::Color first = limnery::colors::red;
        // The second colour alternates, blue in even rounds and green in odd ones, so a thumbnail
        // left from the previous round would fail the colour check.
        const limnery::Color second = round % 2 ? limnery::colors::green : limnery::colors::blue;
        int saved = 0;
        for (const limnery::Color color : {first, second}) {
            // Both saves start back to back. Each callback posts only when its own write has
            // finished.
            whenFinished(repository().saveAnnotation(record, squareDrawing(color)), &receiver,
                         [this, &saved](const TaskResult<void> &result) {
                             EXPECT_TRUE(result);
                             notifications.post(Notifications::imageAnnotationUpdated, record);
                             ++saved;
                         });
        }
        ASSERT_TRUE(test::waitUntil([&] { return saved == 2; }));
        // posted counts the posts of every round so far: two per round, so round 2 waits for 6.
        ASSERT_TRUE(test::waitUntil([&] { return posted.size() == 2 * (round + 1); }));
        drain();

        const QColor centre = QImage(thumbPath()).pixelColor(360, 270);
        SCOPED_TRACE(round);
        if (round % 2) {
            EXPECT_GT(centre.green(), 220);
            EXPECT_LT(centre.blue(), 40);
        } else {
            EXPECT_GT(centre.blue(), 220);
            EXPECT_LT(centre.green(), 40);
        }
        EXPECT_LT(centre.red(), 40);
        // Every announcement gives one thumbnail update, so the revision equals the total number
        // of saves.
        EXPECT_EQ(row().thumbRevision, 2 * (round + 1));
    }
}

/** Over a store file, which another program can lock. */
class ThumbnailWorkerOnALockedStore : public ThumbnailWorker
{
protected:
    // Set in the constructor, which gtest runs before SetUp, so the base setup builds a store on a
    // file that StoreWriteLock can lock.
    ThumbnailWorkerOnALockedStore() { storeOnFile = true; }

    /** A run of the app: a worker that keeps its rows in the kept changes, as the one the app makes. */
    void startRun()
    {
        // The old worker's queue is waited out before it is destroyed and replaced.
        if (worker)
            worker->waitForDone();
        worker.reset();
        // A new KeptChanges over the same path, as a fresh app run would make.
        kept = std::make_shared<KeptChanges>(keptPath);
        // What the previous run left on disk, handed later to adoptKeptRows.
        keptAtStart = kept->load();
        worker = std::make_unique<ImageThumbGeneratorWorker>(
            std::make_shared<ImageEditingRepositoryImpl>(FileUtility::shared()), dataSource, notifications,
            FileUtility::shared(), clock, kept);
    }

    // A separate KeptChanges reads the file afresh, so this shows what reached disk rather than
    // the worker's copy.
    KeptChanges::Contents keptOnDisk() const { return KeptChanges(keptPath).load(); }

    // Declared before keptPath, so it is constructed first and keptPath can use its folder.
    QTemporaryDir keptFolder;
    QString keptPath = keptFolder.filePath(QLatin1String(KeptChanges::fileName));
    std::shared_ptr<KeptChanges> kept;
    KeptChanges::Contents keptAtStart;
};

TEST_F(ThumbnailWorkerOnALockedStore, ARowTheStoreCannotTakeIsRecordedOnceItIsFree)
{
    using namespace std::chrono_literals;
    // A 50 ms busy timeout makes the locked store fail quickly instead of waiting.
    test::setBusyTimeout(*store, 50ms);
    writeAnnotation(squareDrawing(limnery::colors::blue));
    test::LogCapture log;
    // While this lock is held, updates to the row fail with the store-busy error.
    auto lock = std::make_unique<test::StoreWriteLock>(storeFilePath);
    notifications.post(Notifications::imageAnnotationUpdated, record);
    // The row is kept on the worker's side; the new thumbnail's notice reaches us as an event.
    ASSERT_TRUE(test::waitUntil([&] { return worker->hasRowsToRetry() && !posted.isEmpty(); }));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_TRUE(posted.constFirst().value<ImageListItemModel>().thumbLocation) << "the new thumbnail shows at once";
    EXPECT_TRUE(QFile::exists(thumbPath()));
    EXPECT_EQ(row().thumbRevision, 0);
    EXPECT_FALSE(log.contains(QStringLiteral("Image not found")));
    EXPECT_TRUE(log.contains(QStringLiteral("Updating thumbnail field to db failure(The store is busy. Try again in a moment.)")));

    // Still locked: tried again and kept again.
    clock->advance(ImageThumbGeneratorWorker::retryDelay);
    // The due retry takes the row out of the kept set at once, so none is waiting while the
    // attempt runs.
    EXPECT_FALSE(worker->hasRowsToRetry());
    ASSERT_TRUE(test::waitUntil([&] { return worker->hasRowsToRetry(); }));
    EXPECT_EQ(row().thumbRevision, 0);

    // Released, so the next retry can store the row.
    lock.reset();
    clock->advance(ImageThumbGeneratorWorker::retryDelay);
    drain();
    EXPECT_FALSE(worker->hasRowsToRetry());
    const IssueImageDataModel stored = row();
    EXPECT_EQ(stored.thumbLocation, record.location->fileName());
    // Only the successful update counts, so the revision is 1 after two failed attempts.
    EXPECT_EQ(stored.thumbRevision, 1);
}

TEST_F(ThumbnailWorkerOnALockedStore, ANewerDrawingTakesThePlaceOfAKeptRow)
{
    using namespace std::chrono_literals;
    test::setBusyTimeout(*store, 50ms);
    writeAnnotation(squareDrawing(limnery::colors::blue));
    auto lock = std::make_unique<test::StoreWriteLock>(storeFilePath);
    // The write fails under the lock, so the row is kept for retry.
    worker->generateThumbnail(record);
    ASSERT_TRUE(test::waitUntil([&] { return worker->hasRowsToRetry(); }));

    // The drawing is cleared while the row waits: the clearing is what the row ends with.
    lock.reset();
    writeAnnotation({});
    worker->generateThumbnail(record);
    // The newer request replaces the kept row for this record straight away.
    EXPECT_FALSE(worker->hasRowsToRetry());
    drain();
    // Ten retry delays pass, and the old row must not come back over the clearing.
    clock->advance(10 * ImageThumbGeneratorWorker::retryDelay);
    drain();
    const IssueImageDataModel stored = row();
    EXPECT_FALSE(stored.thumbLocation);
    // Only the clearing was stored, so the revision is 1.
    EXPECT_EQ(stored.thumbRevision, 1);
}

TEST_F(ThumbnailWorkerOnALockedStore, AKeptRowOutlivesTheRunAndTheNextOneStoresItsLatestState)
{
    using namespace std::chrono_literals;
    struct Case
    {
        const char *name;
        bool drawingClearedAfter;
    };
    for (const Case &c : {Case{"a new thumbnail", false}, Case{"a thumbnail cleared after it", true}}) {
        SCOPED_TRACE(c.name);
        // SetUp is called again so that each case starts with a fresh store, record and worker.
        SetUp();
        test::setBusyTimeout(*store, 50ms);
        // The first run, made after setup so that its worker records into the kept changes.
        startRun();
        writeAnnotation(squareDrawing(limnery::colors::blue));
        auto lock = std::make_unique<test::StoreWriteLock>(storeFilePath);
        worker->generateThumbnail(record);
        drain();
        const std::optional<QString> thumbName = record.location->fileName();
        // The kept file maps the record's id to the thumbnail name the row should get.
        EXPECT_EQ(keptOnDisk().thumbnails, (QHash<QString, std::optional<QString>>{{*record.id, thumbName}}));
        if (c.drawingClearedAfter) {
            writeAnnotation({});
            worker->generateThumbnail(record);
            drain();
            // After a clearing, the same id maps to no name and the thumbnail file is gone.
            EXPECT_EQ(keptOnDisk().thumbnails, (QHash<QString, std::optional<QString>>{{*record.id, std::nullopt}}));
            EXPECT_FALSE(QFile::exists(thumbPath()));
        }

        // The app ends with the store still locked; the next run finds it free.
        startRun();
        // Released only once the new run's worker exists, so nothing has stored the row yet.
        lock.reset();
        EXPECT_EQ(row().thumbRevision, 0);
        // keptAtStart holds the rows from the first run, loaded before this worker existed.
        worker->adoptKeptRows(keptAtStart.thumbnails);
        ASSERT_TRUE(test::waitUntil([&] { return row().thumbRevision == 1; }));
        drain();
        EXPECT_EQ(row().thumbLocation, c.drawingClearedAfter ? std::nullopt : thumbName);
        // Once the row is stored, the kept contents are empty and their file is deleted.
        EXPECT_TRUE(keptOnDisk().isEmpty());
        EXPECT_FALSE(QFile::exists(keptPath));
        EXPECT_FALSE(worker->hasRowsToRetry());
    }
}

TEST_F(ThumbnailWorkerOnALockedStore, AKeptRowIsLeftToANewerRequestAndDroppedWhenItsFileIsGone)
{
    using namespace std::chrono_literals;
    // The first run keeps one row because the store is locked during generation.
    test::setBusyTimeout(*store, 50ms);
    startRun();
    writeAnnotation(squareDrawing(limnery::colors::blue));
    {
        test::StoreWriteLock lock(storeFilePath);
        worker->generateThumbnail(record);
        drain();
    }
    ASSERT_FALSE(keptOnDisk().isEmpty());

    // Redrawn in the next run before the kept row is handed over: the new request writes the row.
    startRun();
    // The new request comes before the adoption, so the kept row for this id is left to it.
    worker->generateThumbnail(record);
    worker->adoptKeptRows(keptAtStart.thumbnails);
    drain();
    // Only one update reached the row, so the revision is 1.
    EXPECT_EQ(row().thumbRevision, 1);
    EXPECT_FALSE(QFile::exists(keptPath));

    // A kept row whose thumbnail is gone would name a missing file: dropped.
    {
        // A second run under the lock keeps a new row on disk.
        test::StoreWriteLock lock(storeFilePath);
        worker->generateThumbnail(record);
        drain();
    }
    // The thumbnail that the kept row names is removed before the next run adopts it.
    ASSERT_TRUE(QFile::remove(thumbPath()));
    startRun();
    worker->adoptKeptRows(keptAtStart.thumbnails);
    drain();
    EXPECT_FALSE(worker->hasRowsToRetry());
    // The dropped row is never stored, so the revision stays at 1.
    EXPECT_EQ(row().thumbRevision, 1);
    EXPECT_FALSE(QFile::exists(keptPath));
}

} // namespace
} // namespace plumbrook
