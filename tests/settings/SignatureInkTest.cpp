// Signatures as transparent pictures cropped to their ink, from strokes, a typed name in the
// bundled handwriting font, or a picture of paper; and the capture sheet's state.
#include "TestSupport.h"

#include "settings/AppImages.h"
#include "settings/SignatureCapture.h"
#include "settings/SignatureInk.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using test::waitUntil;

// Reports whether all four corner pixels are fully transparent, which the tests use as evidence
// that a crop left a clear margin around the ink; it needs a non-empty image.
bool cornersAreClear(const QImage &image)
{
    const QPoint corners[] = {{0, 0}, {image.width() - 1, 0}, {0, image.height() - 1},
                              {image.width() - 1, image.height() - 1}};
    for (const QPoint &corner : corners) {
        if (qAlpha(image.pixel(corner)) != 0)
            return false;
    }
    return true;
}

TEST(SignatureInk, CroppingKeepsTheInkAndAMarginOfTransparency)
{
    QImage image(100, 50, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // One opaque 10 by 5 block at (20, 10) is the only ink, so its rectangle is exactly the ink
    // bounds.
    QPainter(&image).fillRect(QRect(20, 10, 10, 5), Qt::black);

    EXPECT_EQ(signature::inkBounds(image), QRect(20, 10, 10, 5));
    const QImage cropped = signature::croppedToInk(image, 4);
    // With a margin of 4 the crop is 10 + 2 × 4 = 18 wide and 5 + 2 × 4 = 13 high.
    EXPECT_EQ(cropped.size(), QSize(18, 13));
    EXPECT_TRUE(cornersAreClear(cropped));
    // The margin shifts the block's top-left pixel from (20, 10) to (4, 4), so that pixel must be
    // opaque ink.
    EXPECT_EQ(qAlpha(cropped.pixel(4, 4)), 255);

    QImage empty(10, 10, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    // An image with no ink at all crops to a null image rather than an empty one.
    EXPECT_TRUE(signature::croppedToInk(empty).isNull());
}

TEST(SignatureInk, StrokesBecomeInkAtTheirScale)
{
    // The first stroke spans x 10 to 110 and the lone point sits 30 units below it, giving 100 by
    // 30 units of ink; a single-point stroke must still leave a mark.
    const QList<signature::Stroke> strokes = {{QPointF(10, 10), QPointF(110, 10)}, {QPointF(60, 40)}};
    const QImage ink = signature::renderStrokes(strokes, 2.0);
    ASSERT_FALSE(ink.isNull());
    // 100 by 30 units of ink and the pen's width, doubled, and the margin.
    EXPECT_NEAR(ink.width(), 2 * (100 + signature::penWidth) + 8, 4);
    // The tolerance of 4 allows for antialiasing and rounding at scale 2.
    EXPECT_NEAR(ink.height(), 2 * (30 + signature::penWidth) + 8, 4);
    EXPECT_TRUE(cornersAreClear(ink));
    // No strokes yield a null image.
    EXPECT_TRUE(signature::renderStrokes({}, 2.0).isNull());
}

TEST(SignatureInk, ATypedNameIsWrittenInTheBundledHandwriting)
{
    ASSERT_FALSE(SignatureCapture::handwritingFamily().isEmpty()) << "the bundled font did not load";
    EXPECT_EQ(SignatureCapture::handwritingFamily(), QStringLiteral("Dancing Script"));
    // A long name in a script font comes out much wider than tall, which the next check relies on.
    const QImage ink = signature::renderTypedName(QStringLiteral("Ada Lovelace"), SignatureCapture::handwritingFont());
    ASSERT_FALSE(ink.isNull());
    EXPECT_GT(ink.width(), ink.height() * 3);
    EXPECT_TRUE(cornersAreClear(ink));
    // A name of only spaces renders nothing and gives a null image.
    EXPECT_TRUE(signature::renderTypedName(QStringLiteral("   "), SignatureCapture::handwritingFont()).isNull());
}

TEST(SignatureInk, PaperTurnsTransparentAndTheInkStays)
{
    QImage photo(200, 100, QImage::Format_RGB32);
    // Off-white paper must be recognised as background, not just pure white.
    photo.fill(QColor(240, 238, 230));
    QPainter(&photo).fillRect(QRect(50, 40, 80, 6), QColor(20, 20, 90));
    const QImage ink = signature::inkFromPicture(photo);
    ASSERT_FALSE(ink.isNull());
    // The 80 by 6 bar plus a margin of 4 on each side gives 88 by 14.
    EXPECT_EQ(ink.size(), QSize(80 + 8, 6 + 8));
    EXPECT_TRUE(cornersAreClear(ink));
    // (40, 7) lies inside the bar after the shift, and its blue channel of 90 shows the ink keeps
    // its colour.
    EXPECT_EQ(QColor(ink.pixel(40, 7)).blue(), 90);

    QImage blank(50, 50, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(signature::inkFromPicture(blank).isNull());
}

TEST(SignatureInk, TheLogoIsJpegOnWhiteAndTheSignaturePng)
{
    QImage clear(10, 10, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    // JPEG has no alpha, so the transparent input is expected to come back nearly white.
    QByteArray jpeg = appimages::encode(AppImage::companyLogo, clear);
    QBuffer jpegBuffer(&jpeg);
    QImageReader jpegReader(&jpegBuffer);
    EXPECT_EQ(jpegReader.format(), QByteArray("jpeg"));
    EXPECT_GT(qGray(jpegReader.read().pixel(5, 5)), 245);

    // The signature keeps its transparency by being encoded as PNG.
    QByteArray png = appimages::encode(AppImage::signature, clear);
    QBuffer pngBuffer(&png);
    QImageReader pngReader(&pngBuffer);
    EXPECT_EQ(pngReader.format(), QByteArray("png"));
    EXPECT_EQ(qAlpha(pngReader.read().pixel(5, 5)), 0);

    // A null image encodes to no bytes.
    EXPECT_TRUE(appimages::encode(AppImage::signature, QImage()).isEmpty());
}

TEST(SignatureCapture, EachTabSavesOnlyWhatItHoldsAndHandsBackOneCroppedPicture)
{
    SignatureCapture capture;
    QSignalSpy captured(&capture, &SignatureCapture::captured);
    EXPECT_EQ(capture.currentTab(), SignatureCapture::Tab::Draw);
    EXPECT_FALSE(capture.canSave());
    capture.capture();
    // Queued signal deliveries are flushed first, so a count of 0 means nothing was emitted.
    QCoreApplication::processEvents();
    EXPECT_EQ(captured.count(), 0);

    capture.beginStroke(QPointF(5, 5));
    capture.extendStroke(QPointF(60, 20));
    EXPECT_TRUE(capture.canSave());
    capture.capture();
    // Capturing finishes asynchronously, so the test waits for the signal instead of checking at
    // once.
    ASSERT_TRUE(waitUntil([&] { return captured.count() == 1; }));
    const PickedImages drawn = captured.constFirst().constFirst().value<PickedImages>();
    ASSERT_EQ(drawn.count(), 1);
    EXPECT_TRUE(cornersAreClear(drawn.images().constFirst()));
    capture.clear();
    EXPECT_FALSE(capture.canSave());

    capture.setCurrentTab(SignatureCapture::Tab::Type);
    capture.setTypedName(QStringLiteral("  "));
    EXPECT_FALSE(capture.canSave());
    capture.setTypedName(QStringLiteral("Ada"));
    EXPECT_TRUE(capture.canSave());
    capture.capture();
    ASSERT_TRUE(waitUntil([&] { return captured.count() == 2; }));

    // The typed name left on the Type tab does not count here; each tab judges only its own
    // content.
    capture.setCurrentTab(SignatureCapture::Tab::Image);
    EXPECT_FALSE(capture.canSave());
    QImage paper(40, 20, QImage::Format_RGB32);
    paper.fill(Qt::white);
    capture.setPicture(PickedImages({paper}, 0));
    // The picture is processed in the background, so the ink check is read only once the capture
    // is no longer busy.
    ASSERT_TRUE(waitUntil([&] { return !capture.isBusy(); }));
    EXPECT_TRUE(capture.pictureHasNoInk());
    EXPECT_FALSE(capture.canSave());
    QPainter(&paper).fillRect(QRect(5, 5, 10, 2), Qt::black);
    capture.setPicture(PickedImages({paper}, 0));
    ASSERT_TRUE(waitUntil([&] { return capture.hasPicture(); }));
    capture.capture();
    ASSERT_TRUE(waitUntil([&] { return captured.count() == 3; }));
    // The 10 by 2 bar plus a margin of 4 on each side gives 18 by 10.
    EXPECT_EQ(captured.last().constFirst().value<PickedImages>().images().constFirst().size(), QSize(18, 10));
}

} // namespace
} // namespace plumbrook
