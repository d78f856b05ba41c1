/*
 * Tests the full-screen viewer's address and gesture helpers and its response to thumbnail
 * notifications. Static helpers are checked with tables: which addresses may be shown, how large a
 * drawn picture must be for a screen, and when a release counts as a fling. The last test posts
 * thumbnail updates to a notification centre and checks that the viewer takes only the thumbnail
 * of its own record and drops back to the photograph when that thumbnail is cleared.
 */
#include "TestSupport.h"

#include "foundation/files/FileUtility.h"
#include "photos/ImageViewerModel.h"
#include "platform/notifications/NotificationCenter.h"

#include <QSignalSpy>

namespace plumbrook {
namespace {

TEST(ImageViewerRemoteModel, ShowsLocalFilesAndThePlaceholderForAnythingElse)
{
    // An empty string gives an empty URL, not the placeholder.
    EXPECT_EQ(ImageViewerRemoteModel::sourceFor(QString()), QUrl());
    EXPECT_EQ(ImageViewerRemoteModel::sourceFor(QStringLiteral("file:///data/Documents/thumb/A.jpeg?v=1")),
              QUrl(QStringLiteral("file:///data/Documents/thumb/A.jpeg?v=1")));
    // Never a request to the network: the bundled picture instead.
    for (const char *text : {"not a url", "https://example.com/a.jpeg", "http://[bad", "ftp://host/a.png", "image://other/A.jpeg"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ImageViewerRemoteModel::sourceFor(QString::fromLatin1(text)), ImageViewerRemoteModel::placeholderUrl);
    }
    // The app's own drawing of an annotated photograph.
    EXPECT_EQ(ImageViewerRemoteModel::sourceFor(QStringLiteral("image://annotated/A.jpeg?v=2")),
              QUrl(QStringLiteral("image://annotated/A.jpeg?v=2")));
}

// A drawn picture is made as large as the screen shows it in pixels, and never smaller than a
// 720-point picture at the least picture scale: zoomed in on a small screen it stays sharp.
TEST(ImageViewerRemoteModel, DrawsPicturesAsLargeAsTheScreenNeeds)
{
    struct Case { qreal width; qreal height; qreal ratio; int pixels; };
    // The figures agree with taking the longer side times the pixel ratio, floored at 1440. For
    // example, 844 × 3 = 2532 and 1366 × 1.5 = 2049, while 844 × 1 and 1366 × 1 are raised to
    // 1440.
    for (const Case &c : {Case{390, 844, 1, 1440}, Case{1366, 900, 1, 1440}, Case{2560, 1440, 1, 2560},
                          Case{390, 844, 3, 2532}, Case{1920, 1080, 2, 3840}, Case{1366, 768, 1.5, 2049}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.ratio);
        EXPECT_EQ(ImageViewerRemoteModel::pictureDimension(c.width, c.height, c.ratio), c.pixels);
        // The source dimension is the same size in points, so multiplying it by the ratio gives
        // back the pixel count.
        EXPECT_DOUBLE_EQ(ImageViewerRemoteModel::pictureSourceDimension(c.width, c.height, c.ratio) * c.ratio, c.pixels);
    }
}

TEST(ImageViewerRemoteModel, TellsAFlingFromARelease)
{
    struct Case { QPointF offset; QPointF predicted; bool fling; };
    const Case cases[] = {
        {{400, 200}, {400, 200}, true},   // 600 > 570
        {{100, 20}, {350, 40}, true},     // 350 / 100 > 3
        {{100, 0}, {150, 0}, false},      // 0 / 0 is no number; 1.5
        {{0, 40}, {10, 40}, true},        // 10 / 0 is infinite
        {{30, 30}, {60, 60}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x() << "," << c.offset.y());
        EXPECT_EQ(ImageViewerRemoteModel::isFling(c.offset, c.predicted), c.fling);
    }
}

TEST(FullScreenImageViewerModel, FollowsTheThumbnailOfItsPhotographOnly)
{
    NotificationCenter center;
    FullScreenImageViewerModel viewer(center, FileUtility::shared());
    ImageListItemModel record;
    record.id = QStringLiteral("A");
    record.location = QUrl(QStringLiteral("file:///d/images/A.jpeg"));
    viewer.setImageModel(record);
    EXPECT_EQ(viewer.imageURL(), QStringLiteral("file:///d/images/A.jpeg"));

    ImageListItemModel other = record;
    other.id = QStringLiteral("B");
    other.thumbLocation = QUrl(QStringLiteral("file:///d/thumb/B.jpeg?v=1"));
    // A record with a different id, and then a payload that is not a record at all, must both be
    // ignored.
    center.post(Notifications::onThumbnailUpdated, other);
    center.post(Notifications::onThumbnailUpdated, QStringLiteral("no record"));
    ImageListItemModel mine = record;
    mine.thumbLocation = QUrl(QStringLiteral("file:///d/thumb/A.jpeg?v=2"));
    mine.issueTitle = QStringLiteral("not taken");
    center.post(Notifications::onThumbnailUpdated, mine);
    // The notification is waited for rather than checked at once, so the viewer may apply it after
    // post returns.
    ASSERT_TRUE(test::waitUntil([&] { return viewer.imageModel().thumbLocation.has_value(); }));
    EXPECT_EQ(viewer.imageURL(), QStringLiteral("file:///d/thumb/A.jpeg?v=2"));
    // Shown drawn anew, not stretched; a new thumbnail is a new address.
    EXPECT_TRUE(viewer.pictureURL().startsWith(QStringLiteral("image://annotated/A.jpeg?"))) << viewer.pictureURL().toStdString();
    // Kept so that the next update can be shown to change the picture address.
    const QString first = viewer.pictureURL();
    EXPECT_FALSE(viewer.imageModel().issueTitle) << "only the thumbnail is taken over";

    mine.thumbLocation = QUrl(QStringLiteral("file:///d/thumb/A.jpeg?v=3"));
    center.post(Notifications::onThumbnailUpdated, mine);
    ASSERT_TRUE(test::waitUntil([&] { return viewer.pictureURL() != first; }));

    // Cleared: back to the photograph.
    mine.thumbLocation = std::nullopt;
    center.post(Notifications::onThumbnailUpdated, mine);
    ASSERT_TRUE(test::waitUntil([&] { return !viewer.imageModel().thumbLocation.has_value(); }));
    EXPECT_EQ(viewer.imageURL(), QStringLiteral("file:///d/images/A.jpeg"));
    // With no thumbnail, the picture address is the photograph's own address.
    EXPECT_EQ(viewer.pictureURL(), viewer.imageURL());
}

} // namespace
} // namespace plumbrook
