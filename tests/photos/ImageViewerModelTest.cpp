#include "TestSupport.h"

#include "photos/ImageViewerModel.h"
#include "platform/notifications/NotificationCenter.h"

#include <QSignalSpy>

namespace plumbrook {
namespace {

TEST(ImageViewerRemoteModel, ShowsLocalFilesAndThePlaceholderForAnythingElse)
{
    EXPECT_EQ(ImageViewerRemoteModel::sourceFor(QString()), QUrl());
    EXPECT_EQ(ImageViewerRemoteModel::sourceFor(QStringLiteral("file:///data/Documents/thumb/A.jpeg?v=1")),
              QUrl(QStringLiteral("file:///data/Documents/thumb/A.jpeg?v=1")));
    // Never a request to the network: the bundled picture instead.
    for (const char *text : {"not a url", "https://example.com/a.jpeg", "http://[bad", "ftp://host/a.png"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ImageViewerRemoteModel::sourceFor(QString::fromLatin1(text)), ImageViewerRemoteModel::placeholderUrl);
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
    FullScreenImageViewerModel viewer(center);
    ImageListItemModel record;
    record.id = QStringLiteral("A");
    record.location = QUrl(QStringLiteral("file:///d/images/A.jpeg"));
    viewer.setImageModel(record);
    EXPECT_EQ(viewer.imageURL(), QStringLiteral("file:///d/images/A.jpeg"));

    ImageListItemModel other = record;
    other.id = QStringLiteral("B");
    other.thumbLocation = QUrl(QStringLiteral("file:///d/thumb/B.jpeg?v=1"));
    center.post(Notifications::onThumbnailUpdated, other);
    center.post(Notifications::onThumbnailUpdated, QStringLiteral("no record"));
    ImageListItemModel mine = record;
    mine.thumbLocation = QUrl(QStringLiteral("file:///d/thumb/A.jpeg?v=2"));
    mine.issueTitle = QStringLiteral("not taken");
    center.post(Notifications::onThumbnailUpdated, mine);
    ASSERT_TRUE(test::waitUntil([&] { return viewer.imageModel().thumbLocation.has_value(); }));
    EXPECT_EQ(viewer.imageURL(), QStringLiteral("file:///d/thumb/A.jpeg?v=2"));
    EXPECT_FALSE(viewer.imageModel().issueTitle) << "only the thumbnail is taken over";

    // Cleared: back to the photograph.
    mine.thumbLocation = std::nullopt;
    center.post(Notifications::onThumbnailUpdated, mine);
    ASSERT_TRUE(test::waitUntil([&] { return !viewer.imageModel().thumbLocation.has_value(); }));
    EXPECT_EQ(viewer.imageURL(), QStringLiteral("file:///d/images/A.jpeg"));
}

} // namespace
} // namespace plumbrook
