/*
 * Tests for picture intake and the photo strip. ImageSource values are compared as they are and as
 * QVariants. decodePickedImage applies EXIF orientation and an optional size limit.
 * PickedImageLoader decodes a list of URLs or a camera shot in the background and emits finished
 * once with a PickedImages result. That result keeps the picker's order and names the failed and
 * damaged files. ImageStripModel turns photograph records into pages, changing rows in place when
 * the identifiers stay the same.
 */
#include "TestImages.h"
#include "TestSupport.h"

#include "photos/Cameras.h"
#include "photos/ImageSource.h"
#include "photos/ImageSources.h"
#include "platform/paths/AppPaths.h"
#include "photos/ImageStripModel.h"
#include "photos/PickedImageLoader.h"

#include <QAbstractItemModelTester>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {


// --- ImageSource ---------------------------------------------------------

// The cameras are listed by a plugin, loaded when the camera is first offered.
TEST(ImageSources, CamerasComeFromTheirPlugin)
{
    const Cameras *cameras = Cameras::load();
    ASSERT_NE(cameras, nullptr);
    // Cameras report any camera exactly when Qt Multimedia lists a video input.
    EXPECT_EQ(cameras->any(), !QMediaDevices::videoInputs().isEmpty());
}

TEST(ImageSource, IdentifiersAndEquality)
{
    EXPECT_EQ(ImageSource::camera().id(), QStringLiteral("camera.fill"));
    EXPECT_EQ(ImageSource::blank().id(), QStringLiteral("pencil"));
    // Both photo sources share one id yet must compare unequal and hash differently, so the flag
    // takes part in equality.
    EXPECT_EQ(ImageSource::photos(false).id(), QStringLiteral("photo.fill"));
    EXPECT_EQ(ImageSource::photos(true).id(), QStringLiteral("photo.fill"));

    const ImageSource all[] = {ImageSource::camera(), ImageSource::blank(), ImageSource::photos(false),
                               ImageSource::photos(true)};
    for (std::size_t i = 0; i < std::size(all); ++i) {
        for (std::size_t j = 0; j < std::size(all); ++j) {
            EXPECT_EQ(all[i] == all[j], i == j) << i << " " << j;
            // Values reach the navigation link and QML as variants: equality must survive that.
            EXPECT_EQ(QVariant::fromValue(all[i]) == QVariant::fromValue(all[j]), i == j) << i << " " << j;
        }
    }
    EXPECT_NE(qHash(ImageSource::photos(false)), qHash(ImageSource::photos(true)));
    // A default-constructed source is the camera.
    EXPECT_EQ(ImageSource(), ImageSource::camera());
}

// --- Decoding ------------------------------------------------------------

class PickedFiles : public ::testing::Test
{
protected:
    // Writes raw bytes, so broken or truncated files can be made. A failed open is only an EXPECT,
    // and the path is returned either way.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString writeSolid(const QString &name, int width, int height, const QColor &color = Qt::gray)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(test::writeSolidImage(path, color, width, height));
        return path;
    }

    static PickedImages waitForResult(PickedImageLoader &loader, QSignalSpy &spy)
    {
        // Waits up to 20 s for finished, which must come exactly once, and the loader must be idle
        // by then.
        EXPECT_TRUE(spy.wait(20000));
        EXPECT_EQ(spy.count(), 1);
        EXPECT_FALSE(loader.isBusy());
        // Without a signal an empty result is returned, so the test fails on its checks instead of
        // reading from an empty spy.
        return spy.isEmpty() ? PickedImages() : spy.takeFirst().at(0).value<PickedImages>();
    }

    /** Once every decoding has ended and what it posted back is delivered, nothing more arrived. */
    static void expectNothingMoreReported(QSignalSpy &spy)
    {
        // Waits for every decoding thread of the pool to stop, then delivers queued events, so a
        // late finished from abandoned work would be counted.
        ASSERT_TRUE(test::waitUntil([] { return pickedImagePool()->activeThreadCount() == 0; }));
        test::deliverQueuedEvents();
        EXPECT_EQ(spy.count(), 0);
    }

    QTemporaryDir dir;
};

// Loose thresholds, because JPEG compression shifts the colours.
bool isRedish(QRgb p) { return qRed(p) > 180 && qBlue(p) < 80; }
bool isBlueish(QRgb p) { return qBlue(p) > 180 && qRed(p) < 80; }

TEST_F(PickedFiles, ExifOrientationIsApplied)
{
    // Left half red, right half blue; orientation 6 means "rotate 90° clockwise to view".
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            source.setPixel(x, y, qRgb(255, 0, 0));

    // Turned clockwise, the 40 by 20 picture becomes 20 by 40 and the red left half becomes the
    // top, so (10, 5) is red and (10, 35) is blue.
    const QImage upright = decodePickedImage(write(QStringLiteral("o6.jpg"), test::jpegWithExifOrientation(source, 6)));
    ASSERT_EQ(upright.size(), QSize(20, 40));
    EXPECT_TRUE(isRedish(upright.pixel(10, 5)));
    EXPECT_TRUE(isBlueish(upright.pixel(10, 35)));

    // Orientation 1 leaves the picture as stored.
    const QImage asStored = decodePickedImage(write(QStringLiteral("o1.jpg"), test::jpegWithExifOrientation(source, 1)));
    ASSERT_EQ(asStored.size(), QSize(40, 20));
    EXPECT_TRUE(isRedish(asStored.pixel(5, 10)));
}

TEST_F(PickedFiles, ShrinksOnlyWhatIsLargerThanTheLimit)
{
    struct Case
    {
        QSize stored;
        quint16 orientation;
        int limit;
        QSize expected;
    };
    // The long side is scaled to the limit: 4000 by 3000 with limit 1440 gives 1440 by
    // 3000*1440/4000 = 1080. With orientation 6 the shrunk 1440 by 1080 is then turned to 1080 by
    // 1440.
    const Case cases[] = {
        {{4000, 3000}, 1, 1440, {1440, 1080}},
        {{3000, 4000}, 1, 1440, {1080, 1440}},
        {{4000, 3000}, 6, 1440, {1080, 1440}}, // shrunk, then turned upright
        {{1000, 800}, 1, 1440, {1000, 800}},   // smaller pictures keep their size
        {{4000, 3000}, 1, 0, {4000, 3000}},    // no limit: full size
    };
    for (const Case &c : cases) {
        QImage image(c.stored, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        // Each case overwrites the same file.
        const QString path = write(QStringLiteral("big.jpg"), test::jpegWithExifOrientation(image, c.orientation));
        EXPECT_EQ(decodePickedImage(path, c.limit).size(), c.expected) << c.stored.width() << "x" << c.stored.height();
    }
}

TEST_F(PickedFiles, LoaderKeepsThePickersOrderAndSkipsWhatItCannotRead)
{
    // The first file is by far the slowest, so completion order differs from selection order.
    const QList<QUrl> urls = {
        QUrl::fromLocalFile(write(QStringLiteral("a.jpg"), test::photographJpeg(3000, 2000))),
        QUrl::fromLocalFile(writeSolid(QStringLiteral("b.png"), 11, 5)),
        QUrl::fromLocalFile(write(QStringLiteral("broken.jpg"), QByteArray("not a picture"))),
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.jpg"))),
        QUrl(QStringLiteral("https://example.invalid/remote.jpg")),
        QUrl::fromLocalFile(writeSolid(QStringLiteral("c.bmp"), 12, 5)),
        QUrl::fromLocalFile(writeSolid(QStringLiteral("d.jpg"), 13, 5)),
    };
    PickedImageLoader loader;
    QSignalSpy finished(&loader, &PickedImageLoader::finished);
    QSignalSpy progress(&loader, &PickedImageLoader::progressChanged);
    // The first file is 3000 by 2000 and noisy, so it decodes last, yet it must stay first.
    loader.load(urls);
    EXPECT_TRUE(loader.isBusy());
    EXPECT_EQ(finished.count(), 0); // never from inside load()

    const PickedImages result = waitForResult(loader, finished);
    // Four of the seven decode. The broken, missing and remote files fail.
    ASSERT_EQ(result.count(), 4);
    EXPECT_EQ(result.images().at(0).width(), 3000);
    EXPECT_EQ(result.images().at(1).width(), 11);
    EXPECT_EQ(result.images().at(2).width(), 12);
    EXPECT_EQ(result.images().at(3).width(), 13);
    EXPECT_EQ(result.failedCount(), 3);
    // Named, so that a failure can say which: the remote one is unreadable before the rest are read.
    EXPECT_EQ(result.imageNames(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.png"), QStringLiteral("c.bmp"),
                                                QStringLiteral("d.jpg")}));
    EXPECT_EQ(result.failedNames(), (QStringList{QStringLiteral("remote.jpg"), QStringLiteral("broken.jpg"),
                                                 QStringLiteral("missing.jpg")}));
    // total and completed count every URL, failures included.
    EXPECT_EQ(loader.total(), 7);
    EXPECT_EQ(loader.completed(), 7);
    // At least two progress signals reach the spy during the load.
    EXPECT_GE(progress.count(), 2);
}

// Files cut short: a JPEG is delivered as far as it reads, named by its place among the delivered
// pictures; a PNG does not read at all.
TEST_F(PickedFiles, ACutShortPhotographIsDeliveredAndNamed)
{
    // The PNG is the same picture as the JPEG, re-encoded.
    const QByteArray jpeg = test::photographJpeg(400, 300);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImage::fromData(jpeg).save(&buffer, "PNG"));
    }
    // whole.jpg is complete, IMG_0412.jpg keeps 60 % of its bytes, cut.png keeps half and
    // IMG_0413.JPG loses its last two bytes.
    const QList<QUrl> urls = {
        QUrl::fromLocalFile(write(QStringLiteral("whole.jpg"), jpeg)),
        QUrl::fromLocalFile(write(QStringLiteral("broken.jpg"), QByteArray("not a picture"))),
        QUrl::fromLocalFile(write(QStringLiteral("IMG_0412.jpg"), jpeg.left(jpeg.size() * 6 / 10))),
        QUrl::fromLocalFile(write(QStringLiteral("cut.png"), png.left(png.size() / 2))),
        QUrl::fromLocalFile(write(QStringLiteral("IMG_0413.JPG"), jpeg.chopped(2))),
    };
    PickedImageLoader loader;
    QSignalSpy finished(&loader, &PickedImageLoader::finished);
    loader.load(urls);
    const PickedImages result = waitForResult(loader, finished);
    // Both cut JPEGs are delivered. The broken file and the cut PNG fail.
    ASSERT_EQ(result.count(), 3);
    EXPECT_EQ(result.failedCount(), 2);
    for (const QImage &image : result.images())
        EXPECT_EQ(image.size(), QSize(400, 300)) << "a damaged one at its whole size";
    // A damaged entry holds its index among the delivered pictures: whole.jpg is 0, so the two cut
    // ones are 1 and 2.
    EXPECT_EQ(result.damaged(), (QList<DamagedPicture>{{1, QStringLiteral("IMG_0412.jpg")}, {2, QStringLiteral("IMG_0413.JPG")}}));
    EXPECT_EQ(result.damagedNames(2), QStringList{QStringLiteral("IMG_0412.jpg")});
}

// One name takes the singular. Beyond three, the first three are named and the rest are counted,
// so five names end with "and 2 more".
TEST(PickedImages, DamagedPhotographsAreNamedUpToThree)
{
    const struct
    {
        QStringList names;
        const char *message;
    } cases[] = {
        {{QStringLiteral("a.jpg")}, "Damaged photograph, imported as far as it could be read: a.jpg"},
        {{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, "Damaged photographs, imported as far as they could be read: a.jpg, b.jpg"},
        {{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"), QStringLiteral("d.jpg"), QStringLiteral("e.jpg")},
         "Damaged photographs, imported as far as they could be read: a.jpg, b.jpg, c.jpg and 2 more"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PickedImages::damagedMessage(c.names), QLatin1String(c.message));
}

TEST_F(PickedFiles, CancelAndEmptySelectionDeliverAnEmptyResultOnce)
{
    PickedImageLoader loader;
    QSignalSpy finished(&loader, &PickedImageLoader::finished);

    // Even an empty selection reports once, through the signal, with an empty result.
    loader.load({});
    PickedImages result = waitForResult(loader, finished);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(result.failedCount(), 0);

    QList<QUrl> many;
    const QByteArray photo = test::photographJpeg(2000, 1500);
    for (int i = 0; i < 6; ++i)
        many.append(QUrl::fromLocalFile(write(QStringLiteral("p%1.jpg").arg(i), photo)));
    loader.load(many);
    // Cancelling emits finished at once, without waiting for the event loop, since the count is
    // checked straight after.
    loader.cancel();
    ASSERT_EQ(finished.count(), 1);
    result = finished.takeFirst().at(0).value<PickedImages>();
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(result.failedCount(), 0);
    EXPECT_FALSE(loader.isBusy());
    // The dropped request never reports, even once its decoding is over.
    expectNothingMoreReported(finished);
}

// The second load replaces the first. Only the quick result arrives, and the slow decoding never
// reports.
TEST_F(PickedFiles, NewerRequestSupersedesTheRunningOne)
{
    PickedImageLoader loader;
    QSignalSpy finished(&loader, &PickedImageLoader::finished);
    loader.load({QUrl::fromLocalFile(write(QStringLiteral("slow.jpg"), test::photographJpeg(3000, 2000)))});
    loader.load({QUrl::fromLocalFile(writeSolid(QStringLiteral("quick.png"), 7, 3))});
    const PickedImages result = waitForResult(loader, finished);
    ASSERT_EQ(result.count(), 1);
    EXPECT_EQ(result.images().constFirst().width(), 7);
    expectNothingMoreReported(finished);
}

TEST_F(PickedFiles, CameraShotIsRemovedOnceRead)
{
    // Shots go to the app's private folder, readable by the owner only.
    const ImageSources sources;
    // Capture files are made in the app's temporary folder.
    const QString shotPath = sources.newCaptureFile();
    EXPECT_EQ(QFileInfo(shotPath).absolutePath(), QDir(AppPaths::temporary()).absolutePath());
    // No group or other read or write bits may be set on that folder.
    EXPECT_EQ(QFileInfo(AppPaths::temporary()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                                                 | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    struct Case
    {
        const char *name;
        bool decodable;
        bool ours;
    };
    // Shots in the app's folder, readable or not, are removed once the loader is done with them. A
    // file from elsewhere stays.
    for (const Case &c : {Case{"shot.jpeg", true, true}, Case{"broken-shot.jpeg", false, true},
                          Case{"elsewhere.jpeg", true, false}}) {
        QString shot = c.decodable ? writeSolid(QString::fromLatin1(c.name), 16, 9)
                                   : write(QString::fromLatin1(c.name), QByteArray("truncated"));
        // Moved into the app's temporary folder so the loader treats it as its own shot.
        if (c.ours) {
            const QString moved = QDir(AppPaths::temporary()).filePath(QString::fromLatin1(c.name));
            ASSERT_TRUE(QFile::rename(shot, moved));
            shot = moved;
        }
        PickedImageLoader loader;
        QSignalSpy finished(&loader, &PickedImageLoader::finished);
        loader.loadCapture(shot);
        const PickedImages result = waitForResult(loader, finished);
        // A shot that cannot be read is reported, so the caller can say so.
        EXPECT_EQ(result.count(), c.decodable ? 1 : 0) << c.name;
        // The unreadable shot counts as one failure.
        EXPECT_EQ(result.failedCount(), c.decodable ? 0 : 1) << c.name;
        if (c.decodable) {
            EXPECT_EQ(result.images().constFirst().size(), QSize(16, 9));
        }
        // Only a file in our own folder is ours to remove.
        EXPECT_EQ(QFile::exists(shot), !c.ours) << c.name;
    }
}

// --- Photograph records and the strip's pages ------------------------------

ImageListItemModel record(const QString &id, const QString &photo, const QString &thumb, const QString &title)
{
    // Empty strings leave the optional fields unset, as the records of photographs without a file,
    // thumbnail or title have them.
    ImageListItemModel r;
    r.id = id;
    if (!photo.isEmpty())
        r.location = QUrl::fromLocalFile(photo);
    if (!thumb.isEmpty())
        r.thumbLocation = QUrl(thumb);
    if (!title.isEmpty())
        r.issueTitle = title;
    return r;
}

TEST(ImageStripModel, PagesPreferTheThumbnailAndKeepTheirPlaceOnUpdates)
{
    ImageStripModel model;
    // Warning mode reports model contract violations as warnings instead of aborting the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    const QString thumb = QStringLiteral("file:///d/thumb/b.jpeg?v=0");
    model.setImages(QList<ImageListItemModel>({record(QStringLiteral("a"), QStringLiteral("/d/images/a.jpeg"), {}, QStringLiteral("Issue 1")),
                             record(QStringLiteral("b"), QStringLiteral("/d/images/b.jpeg"), thumb, {}),
                             record(QStringLiteral("c"), {}, {}, QStringLiteral("Issue 3"))}));
    ASSERT_EQ(model.rowCount(), 3);
    // PictureUrlRole prefers the thumbnail, falls back to the photograph, and is empty when the
    // record has neither.
    const auto url = [&](int row) { return model.data(model.index(row), ImageStripModel::PictureUrlRole).toUrl(); };
    const auto caption = [&](int row) { return model.data(model.index(row), ImageStripModel::CaptionRole).toString(); };
    EXPECT_EQ(url(0), QUrl::fromLocalFile(QStringLiteral("/d/images/a.jpeg")));
    EXPECT_EQ(url(1), QUrl(thumb));
    // Record "c" has neither a photograph nor a thumbnail.
    EXPECT_TRUE(url(2).isEmpty());
    EXPECT_EQ(caption(0), QStringLiteral("Issue 1"));
    EXPECT_TRUE(caption(1).isEmpty());
    // indexOfId finds a page by its record id.
    EXPECT_EQ(model.indexOfId(QStringLiteral("c")), 2);

    // A new thumbnail revision for "a": same pages, one row changes in place.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const QString newThumb = QStringLiteral("file:///d/thumb/a.jpeg?v=1");
    // The same ids in the same order, with only the thumbnail of "a" changed.
    model.setImages(QList<ImageListItemModel>({record(QStringLiteral("a"), QStringLiteral("/d/images/a.jpeg"), newThumb, QStringLiteral("Issue 1")),
                             record(QStringLiteral("b"), QStringLiteral("/d/images/b.jpeg"), thumb, {}),
                             record(QStringLiteral("c"), {}, {}, QStringLiteral("Issue 3"))}));
    EXPECT_EQ(resets.count(), 0);
    // One dataChanged for row 0, and no reset.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(url(0), QUrl(newThumb));

    // Other identifiers: the pages are rebuilt.
    model.setImages(QList<ImageListItemModel>({record(QStringLiteral("c"), {}, {}, QStringLiteral("Issue 3"))}));
    // A different id list resets the model instead of changing rows.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
}

} // namespace
} // namespace plumbrook
