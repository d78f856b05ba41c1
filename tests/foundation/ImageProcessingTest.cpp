/*
 * Tests the images helpers: resizing to a longest side, mapping JPEG quality, encoding, decoding
 * from a path, telling a cut-short JPEG from a whole one, and the size limit. Some helpers build
 * JPEG byte streams by hand, either splicing an APP1 segment in right after the first two bytes or
 * rewriting the frame header's size fields. This gives the decoder an EXIF orientation, an
 * embedded thumbnail or an oversized claim without real camera files. The inputs are written into
 * QTemporaryDir folders and decoded from their paths, and damaged files are compared against what
 * QImageReader makes of the same bytes.
 */
#include "TestSupport.h"

#include "foundation/images/ImageProcessing.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

QImage picture(int width, int height)
{
    // RGB32 has no alpha channel, so only the transparency test below exercises compositing.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

/** A JPEG whose EXIF says "rotate 90° clockwise to display" (orientation 6). */
QByteArray jpegWithOrientation(const QImage &image, quint16 orientation)
{
    const QByteArray plain = images::encodeJpeg(image, 0.9);
    // The TIFF block holds a single directory that starts right after this 8-byte header.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    // The buffer holds an entry count of 2 bytes, one 12-byte entry, then a 4-byte next-directory
    // offset that stays zero, so the chain ends there.
    char entry[2 + 12 + 4] = {};
    qToLittleEndian<quint16>(1, entry);
    qToLittleEndian<quint16>(0x0112, entry + 2); // Orientation
    qToLittleEndian<quint16>(3, entry + 4);      // SHORT
    qToLittleEndian<quint32>(1, entry + 6);
    // A SHORT value with count 1 sits in the first two bytes of the entry's 4-byte value field.
    qToLittleEndian<quint16>(orientation, entry + 10);
    tiff.append(entry, sizeof entry);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    char length[2];
    // The segment length counts its own two length bytes and the payload, but not the marker,
    // hence the +2.
    qToBigEndian<quint16>(quint16(payload.size() + 2), length);
    segment.append(length, 2).append(payload);
    // The segment goes right after the first two bytes, the image's start marker, ahead of
    // everything the encoder wrote.
    return plain.left(2) + segment + plain.mid(2);
}

TEST(Images, ResizedKeepsSmallImagesAndFitsLargeOnesToTheMaximum)
{
    struct Case
    {
        QSize input;
        QSize expected;
    };
    // The longer side is scaled to 1440 and the aspect ratio kept: 4000x3000 becomes 1440x1080
    // (3000*1440/4000), and 1441x10 gives 9.99, rounded to 10. Images no larger than 1440 keep
    // their size.
    const QList<Case> cases = {
        {{4000, 3000}, {1440, 1080}}, {{3000, 4000}, {1080, 1440}}, {{1000, 800}, {1000, 800}},
        {{1440, 1440}, {1440, 1440}}, {{1441, 10}, {1440, 10}},     {{6000, 1}, {1440, 1}},
    };
    for (const Case &c : cases) {
        const QImage input = picture(c.input.width(), c.input.height());
        const QImage output = images::resized(input, 1440);
        EXPECT_EQ(output.size(), c.expected) << c.input.width() << "x" << c.input.height();
        if (c.input == c.expected) {
            // An equal cacheKey means the very same image data is returned, not a redrawn copy.
            EXPECT_EQ(output.cacheKey(), input.cacheKey()) << "the same image, unchanged";
        }
    }
}

TEST(Images, JpegQualityMapsTheUnitRangeToPercent)
{
    // The quality is the value times 100, clamped to 0..100, so 1.5 gives 100 and -1.0 gives 0.
    EXPECT_EQ(images::jpegQuality(1.0), 100);
    EXPECT_EQ(images::jpegQuality(0.8), 80);
    EXPECT_EQ(images::jpegQuality(0.0), 0);
    EXPECT_EQ(images::jpegQuality(1.5), 100);
    EXPECT_EQ(images::jpegQuality(-1.0), 0);
}

TEST(Images, EncodesJpegAndCompositesTransparencyOverWhite)
{
    // A null image encodes to empty bytes.
    EXPECT_TRUE(images::encodeJpeg(QImage(), 1.0).isEmpty());
    QImage transparent(64, 32, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    const QByteArray jpeg = images::encodeJpeg(transparent, 1.0);
    ASSERT_FALSE(jpeg.isEmpty());
    const QImage decoded = QImage::fromData(jpeg, "JPEG");
    EXPECT_EQ(decoded.size(), QSize(64, 32));
    // A transparent pixel comes out white after compositing; the bound is just above 240 rather
    // than 255 because JPEG loses some precision.
    EXPECT_GT(qGray(decoded.pixel(10, 10)), 240);
}

TEST(Images, DecodingAppliesTheExifOrientationAndShrinksOnLoad)
{
    QTemporaryDir folder;
    const QString rotated = folder.filePath(QStringLiteral("rotated.jpeg"));
    {
        QFile file(rotated);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegWithOrientation(picture(400, 300), 6));
    }
    // Orientation 6 turns the 400x300 picture upright as 300x400.
    EXPECT_EQ(images::decodeImage(rotated).size(), QSize(300, 400));

    const QString large = folder.filePath(QStringLiteral("large.jpeg"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(images::encodeJpeg(picture(4000, 3000), 0.9));
    }
    // With a maximum of 1440 the 4000x3000 file is shrunk while loading to 1440x1080; with no
    // maximum it keeps its full size.
    EXPECT_EQ(images::decodeImage(large, 1440).size(), QSize(1440, 1080));
    EXPECT_EQ(images::decodeImage(large).size(), QSize(4000, 3000));

    QString error;
    // A missing file gives a null image and fills in the error text.
    EXPECT_TRUE(images::decodeImage(folder.filePath(QStringLiteral("missing.jpeg")), 1440, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

// Damaged files fail with a reason, or decode as the reader decodes them from the file, as whole ones do.
TEST(Images, DecodingDamagedFilesFailsCleanly)
{
    QTemporaryDir folder;
    QImage shaded = picture(800, 600);
    // A varied gradient makes the compressed stream long and detailed, so the cuts below fall in
    // real image data.
    for (int y = 0; y < shaded.height(); ++y) {
        for (int x = 0; x < shaded.width(); ++x)
            shaded.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    }
    const QByteArray jpeg = images::encodeJpeg(shaded, 0.9);
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // "header-only" keeps the bytes before the first start-of-scan marker, which is every header
    // but no pixel data; "headless" lacks the first two bytes.
    const QList<Case> cases = {
        {"whole.jpeg", jpeg},
        {"empty.jpeg", {}},
        {"text.jpeg", QByteArray("not a picture")},
        {"headless.jpeg", jpeg.mid(2)},
        {"truncated.jpeg", jpeg.left(jpeg.size() / 2)},
        {"header-only.jpeg", jpeg.left(jpeg.indexOf(QByteArray("\xFF\xDA", 2)))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        QString error;
        const QImage decoded = images::decodeImage(path, 400, &error);
        const QImage fromFile = QImageReader(path).read();
        // decodeImage fails exactly when QImageReader fails on the same file.
        EXPECT_EQ(decoded.isNull(), fromFile.isNull());
        if (decoded.isNull())
            EXPECT_FALSE(error.isEmpty());
        else
            EXPECT_EQ(decoded.size(), QSize(400, 300));
        // Without a maximum, the result matches the reader's image pixel for pixel, even for a
        // damaged file that still decodes.
        EXPECT_EQ(images::decodeImage(path), fromFile) << "the same pixels";
    }

    // A device has no end: it is streamed as the reader streams it, never read whole.
    QString error;
    EXPECT_TRUE(images::decodeImage(QStringLiteral("/dev/zero"), 400, &error).isNull());
    // The endless device must end in a null image with an error set, not a hang.
    EXPECT_FALSE(error.isEmpty());
}

/** `jpeg` with an APP1 segment before its frame that carries a whole JPEG of its own, as EXIF thumbnails do. */
QByteArray withEmbeddedThumbnail(const QByteArray &jpeg, const QByteArray &thumbnail)
{
    // The thumbnail's bytes follow the EXIF header unchanged, so its own start and end markers sit
    // inside the segment ahead of the main image's frame.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + thumbnail;
    QByteArray segment("\xFF\xE1", 2);
    char length[2];
    qToBigEndian<quint16>(quint16(payload.size() + 2), length);
    segment.append(length, 2).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Writes through QImageWriter at quality 90 so each call can choose baseline or progressive scans;
// a failed write is recorded as a test failure and still returns whatever bytes were written.
QByteArray jpegOf(const QImage &image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// A JPEG cut short decodes whole, grey below what was read, and the reader says nothing: the
// decoder tells it apart by looking for the end of the image where the stream says it lies.
TEST(Images, AJpegCutShortIsToldFromAWholeOne)
{
    QImage shaded = picture(320, 240);
    for (int y = 0; y < shaded.height(); ++y) {
        for (int x = 0; x < shaded.width(); ++x)
            shaded.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    }
    const QByteArray baseline = jpegOf(shaded, false);
    const QByteArray thumbnail = jpegOf(picture(40, 30), false);
    const struct
    {
        const char *name;
        QByteArray whole;
    } kinds[] = {
        {"baseline", baseline},
        {"progressive", jpegOf(shaded, true)},
        {"with a thumbnail", withEmbeddedThumbnail(baseline, thumbnail)},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Each whole stream must end with the end marker, or the cuts below would not be cuts.
        ASSERT_TRUE(kind.whole.endsWith("\xFF\xD9"));
        EXPECT_FALSE(images::isTruncatedJpeg(kind.whole));
        // Data after the end marker does not make a stream count as cut short.
        EXPECT_FALSE(images::isTruncatedJpeg(kind.whole + QByteArray("trailing data a camera appends"))) << "after its end";
        // Cut anywhere, from just after the start marker to just before the end marker.
        for (qsizetype length = 2; length < kind.whole.size(); length += (length < 700 ? 1 : 53)) {
            if (!images::isTruncatedJpeg(kind.whole.left(length)))
                ADD_FAILURE() << "not told cut short at " << length << " of " << kind.whole.size();
        }
        // A stream missing only the last byte of its end marker is still cut short.
        EXPECT_TRUE(images::isTruncatedJpeg(kind.whole.chopped(1)));
    }
    // Not a JPEG: nothing to say.
    for (const QByteArray &other : {QByteArray(), QByteArray("\xFF", 1), QByteArray("\x89PNG\r\n\x1A\n", 8)})
        EXPECT_FALSE(images::isTruncatedJpeg(other));

    // Decoded, the cut-short one is the whole picture, said to be damaged; the whole one is not.
    QTemporaryDir folder;
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool damaged;
    } files[] = {
        {"whole.jpeg", kinds[2].whole, false},
        {"half.jpeg", kinds[2].whole.left(kinds[2].whole.size() / 2), true},
        // Into its last scan: the scans before it give a coarser picture.
        {"cut-progressive.jpeg", kinds[1].whole.left(kinds[1].whole.lastIndexOf(QByteArray("\xFF\xDA", 2)) + 100), true},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        const QString path = folder.filePath(QString::fromLatin1(file.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
        out.close();
        for (const std::optional<int> max : {std::optional<int>(), std::optional<int>(160)}) {
            // The flag starts at the opposite of the expected value, so the check below shows that
            // decodeImage wrote it.
            bool damaged = !file.damaged;
            QString error;
            const QImage decoded = images::decodeImage(path, max, &error, &damaged);
            ASSERT_FALSE(decoded.isNull()) << error.toStdString();
            // A 320x240 image with a maximum of 160 decodes to 160x120.
            EXPECT_EQ(decoded.size(), max ? QSize(160, 120) : QSize(320, 240));
            EXPECT_EQ(damaged, file.damaged);
        }
    }
}

/** `jpeg` with the frame header's size rewritten: the decoder reads it before any pixel. */
QByteArray withClaimedSize(QByteArray jpeg, quint16 width, quint16 height)
{
    // This finds the first baseline frame marker; the caller asserts the result is not empty.
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0)
        return {};
    // After the 2-byte marker, the 2-byte length and the 1-byte precision come height and width,
    // each 2 bytes big-endian, at offsets 5 and 7.
    qToBigEndian<quint16>(height, jpeg.data() + frame + 5);
    qToBigEndian<quint16>(width, jpeg.data() + frame + 7);
    return jpeg;
}

// Phone photographs decode at full size up to 200 MP; past that the decoder says why it refuses.
TEST(Images, DecodesLargePhotographsAndRefusesThemPastTheLimit)
{
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("35mp.jpeg"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 7000x5000 is 35 million pixels, under the 200 MP limit.
        file.write(images::encodeJpeg(picture(7000, 5000), 0.3));
    }
    QString error;
    const QImage decoded = images::decodeImage(large, std::nullopt, &error);
    EXPECT_EQ(decoded.size(), QSize(7000, 5000)) << qPrintable(error);
    // 5000*1440/7000 is about 1028.6, which gives 1029.
    EXPECT_EQ(images::decodeImage(large, 1440).size(), QSize(1440, 1029)) << "shrunk on load as before";

    const QString huge = dir.filePath(QStringLiteral("240mp.jpeg"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file holds only 64x48 pixels but claims 20000x12000, that is 240 million pixels, so
        // any refusal has to come from the header before pixels are decoded.
        const QByteArray bytes = withClaimedSize(images::encodeJpeg(picture(64, 48), 0.5), 20000, 12000);
        ASSERT_FALSE(bytes.isEmpty());
        file.write(bytes);
    }
    // This confirms the reader sees the rewritten size, so the refusal below is for that size.
    ASSERT_EQ(QImageReader(huge).size(), QSize(20000, 12000));
    // The limit applies whether or not a shrinking maximum is given.
    for (const std::optional<int> &limit : {std::optional<int>(), std::optional<int>(1440)}) {
        error.clear();
        EXPECT_TRUE(images::decodeImage(huge, limit, &error).isNull());
        EXPECT_EQ(error, QStringLiteral("The photograph is too large"));
    }
}

} // namespace
} // namespace plumbrook
