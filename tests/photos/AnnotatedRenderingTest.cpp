/*
 * Tests how annotation drawings are laid over photographs. It covers fitting a photograph to a
 * target longer side and painting a drawing scaled separately on each axis, including erasers and
 * text. It also covers the repository and the viewer's image provider, which read a stored drawing
 * file that sits beside a photograph on disk. The repository fixture resets the Documents folder
 * and saves a white 1000×500 JPEG; each test then writes its own drawing file. Strict shape
 * decoding is switched off before and after each test, so no test inherits it.
 */
#include "TestSupport.h"

#include "foundation/files/FileUtility.h"
#include "foundation/images/ImageProcessing.h"
#include "photos/AnnotatedImageProvider.h"
#include "photos/AnnotatedRendering.h"

#include <limnery/Drawing.h>
#include <limnery/DrawingJson.h>
#include <limnery/PenShape.h>
#include <limnery/RectShape.h>
#include <limnery/TextShape.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSignalSpy>

#include <memory>

namespace plumbrook {
namespace {

QImage solid(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Stroke and fill share one colour, so the rectangle's whole area is painted in a single colour.
std::shared_ptr<limnery::RectShape> filledRect(QPointF a, QPointF b, limnery::Color color)
{
    auto rect = std::make_shared<limnery::RectShape>();
    rect->setA(a);
    rect->setB(b);
    rect->setStrokeColor(color);
    rect->setFillColor(color);
    rect->setStrokeWidth(1);
    return rect;
}

// The longer side is scaled to the target, and small images are scaled up too. For example,
// 1000×500 at 720 gives 720×360, and 3×2000 gives 1×720, because 3·720/2000 = 1.08 becomes 1.
TEST(NormalizedForAnnotation, LongerSideBecomes720OrTheSizeAskedFor)
{
    struct Case { QSize in; int dimension; QSize out; };
    for (const Case &c : {Case{{1000, 500}, 720, {720, 360}}, Case{{500, 1000}, 720, {360, 720}},
                          Case{{300, 300}, 720, {720, 720}}, Case{{1440, 1080}, 720, {720, 540}},
                          Case{{3, 2000}, 720, {1, 720}}, Case{{1000, 500}, 1440, {1440, 720}},
                          Case{{1440, 1080}, 400, {400, 300}}}) {
        SCOPED_TRACE(testing::Message() << c.in.width() << "x" << c.in.height() << " to " << c.dimension);
        EXPECT_EQ(normalizedForAnnotation(solid(c.in.width(), c.in.height(), Qt::gray), c.dimension).size(), c.out);
    }
    EXPECT_EQ(normalizedForAnnotation(solid(1000, 500, Qt::gray)).size(), QSize(720, 360)) << "720 unless asked";
    // A null image comes back null.
    EXPECT_TRUE(normalizedForAnnotation(QImage()).isNull());
}

TEST(RenderedWith, ScalesTheDrawingOnEachAxis)
{
    // A 360 × 480 drawing over a 540 × 720 photograph: 1.5 on both axes.
    limnery::Drawing drawing(QSizeF(360, 480));
    drawing.add(filledRect({100, 100}, {200, 200}, limnery::colors::red));
    const QImage out = renderedWith(solid(540, 720, Qt::white), drawing);
    ASSERT_EQ(out.size(), QSize(540, 720));
    EXPECT_EQ(out.pixelColor(225, 225), QColor(Qt::red));   // (150, 150) in the drawing
    EXPECT_EQ(out.pixelColor(290, 290), QColor(Qt::red));   // (193, 193)
    EXPECT_EQ(out.pixelColor(140, 140), QColor(Qt::white)); // (93, 93): outside
    EXPECT_EQ(out.pixelColor(310, 310), QColor(Qt::white)); // (207, 207): outside

    // Another aspect ratio is stretched to the photograph.
    limnery::Drawing wide(QSizeF(100, 100));
    // The scale is 4 in x and 2 in y. The rectangle's x range 50..100 maps to 200..400, so x 300
    // is blue and x 190 is white.
    wide.add(filledRect({50, 0}, {100, 100}, limnery::colors::blue));
    const QImage stretched = renderedWith(solid(400, 200, Qt::white), wide);
    EXPECT_EQ(stretched.pixelColor(300, 100), QColor(Qt::blue));
    EXPECT_EQ(stretched.pixelColor(190, 100), QColor(Qt::white));
}

TEST(RenderedWith, TheEraserClearsStrokesButNeverThePhotograph)
{
    // The red rectangle covers the left half. The 40-wide eraser crosses it and continues over
    // bare photograph, and both erased spots must show the green photograph at full opacity.
    limnery::Drawing drawing(QSizeF(200, 200));
    drawing.add(filledRect({0, 0}, {100, 200}, limnery::colors::red));
    auto eraser = std::make_shared<limnery::PenShape>();
    eraser->setEraser(true);
    eraser->setStrokeWidth(40);
    eraser->setStart({20, 100});
    eraser->addSegment({{20, 100}, {180, 100}, 40});
    eraser->setFinished(true);
    drawing.add(eraser);

    const QImage out = renderedWith(solid(200, 200, Qt::green), drawing);
    EXPECT_EQ(out.pixelColor(50, 100), QColor(Qt::green)) << "the erased stroke shows the photograph";
    EXPECT_EQ(out.pixelColor(150, 100), QColor(Qt::green)) << "the photograph under the eraser is kept";
    EXPECT_EQ(out.pixelColor(50, 20), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(150, 20), QColor(Qt::green));
    EXPECT_EQ(qAlpha(out.pixel(150, 100)), 255);
}

// For zero or negative width or height, the output keeps the photograph's size and, once converted
// back to RGB32, equals it pixel for pixel, so the red square is not drawn.
TEST(RenderedWith, ADrawingWithoutAreaPaintsNothing)
{
    const QImage photo = solid(120, 80, Qt::yellow);
    for (const QSizeF size : {QSizeF(0, 100), QSizeF(100, 0), QSizeF(0, 0), QSizeF(-5, 10)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        limnery::Drawing drawing(size);
        drawing.add(filledRect({0, 0}, {50, 50}, limnery::colors::red));
        const QImage out = renderedWith(photo, drawing);
        EXPECT_EQ(out.size(), photo.size());
        EXPECT_EQ(out.convertToFormat(QImage::Format_RGB32), photo);
    }
}

// Draws the same words at size 36 in a 280×80 box on a white 300×100 image; only the font name
// changes between calls.
QImage renderedText(const QString &fontName)
{
    limnery::Drawing drawing(QSizeF(300, 100));
    auto text = std::make_shared<limnery::TextShape>();
    text->setText(QStringLiteral("Water damage"));
    text->setFontName(fontName);
    text->setFontSize(36);
    text->setBoundingRect(QRectF(10, 10, 280, 80));
    drawing.add(text);
    return renderedWith(solid(300, 100, Qt::white), drawing);
}

// An unknown family falls back to a font whose rendering is identical to DejaVu Sans, while the
// installed family renders differently.
TEST(RenderedWith, TextInAnInstalledFontAndInAnUnknownOne)
{
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Dancing Script"))) << "fonts-dancingscript is installed";
    const QImage installed = renderedText(QStringLiteral("Dancing Script"));
    const QImage unknown = renderedText(QStringLiteral("No Such Font Anywhere"));
    const QImage bundled = renderedText(QStringLiteral("DejaVu Sans"));
    const QImage blank = solid(300, 100, Qt::white);
    EXPECT_NE(installed, blank);
    EXPECT_NE(unknown, blank) << "an unknown font still draws, in the bundled one";
    EXPECT_EQ(unknown, bundled);
    EXPECT_NE(installed, unknown) << "the installed family is used";
}

/** The repository over files in a fresh Documents folder. */
class ImageEditingRepositoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes the images and annotations folders, then saves a white 1000×500 JPEG named
        // ABC.jpeg at quality 95.
        test::resetDocuments();
        setStrictShapeDecoding(false);
        const FileUtility &files = FileUtility::shared();
        QDir().mkpath(files.userDocumentDirectory() + QStringLiteral("/images"));
        QDir().mkpath(files.userDocumentDirectory() + QStringLiteral("/annotations"));
        photoPath = files.documentPath(FileUtility::imagesFolder, QStringLiteral("ABC.jpeg"));
        ASSERT_TRUE(solid(1000, 500, Qt::white).save(photoPath, "JPEG", 95));
    }
    void TearDown() override { setStrictShapeDecoding(false); }

    // The drawing file's path comes from the stem "ABC", not from the photograph's path.
    void writeAnnotation(const QByteArray &bytes)
    {
        QFile file(FileUtility::shared().annotationPath(QStringLiteral("ABC")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A 100×50 drawing with a red square from (40,15) to (60,35), centred at (50,25). An extra
    // element is spliced in as the first entry of the "shapes" array by replacing text in the
    // JSON.
    static QByteArray redSquareJson(const QString &extraElement = {})
    {
        limnery::Drawing drawing(QSizeF(100, 50));
        drawing.add(filledRect({40, 15}, {60, 35}, limnery::colors::red));
        QByteArray json = limnery::writeDrawing(drawing).value();
        if (!extraElement.isEmpty())
            json.replace("\"shapes\":[", "\"shapes\":[" + extraElement.toUtf8() + ",");
        return json;
    }

    // A record with id "1" whose location names ABC.jpeg, by default inside a folder other than
    // the test's Documents.
    static ImageListItemModel record(const QString &folder = QStringLiteral("/elsewhere/Documents/images"))
    {
        ImageListItemModel model;
        model.id = QStringLiteral("1");
        model.location = QUrl::fromLocalFile(folder + QStringLiteral("/ABC.jpeg"));
        return model;
    }

    QString photoPath;
    // The repository is built over the shared FileUtility, whose Documents folder SetUp has just
    // reset.
    ImageEditingRepositoryImpl repository{FileUtility::shared()};
};

TEST_F(ImageEditingRepositoryTest, PaintsTheStoredDrawingOverThePhotographAt720)
{
    writeAnnotation(redSquareJson());
    // Only the file name counts: the record may carry an older Documents path.
    const auto image = repository.annotatedImage(record());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(720, 360));
    // The photograph normalizes to 720×360, a scale of 7.2. The square's centre (50,25) maps to
    // (360,180), so that pixel is strongly red.
    const QColor centre = image->pixelColor(360, 180);
    EXPECT_GT(centre.red(), 240);
    EXPECT_LT(centre.green(), 20);
    // (50,50) maps back to about (6.9,6.9) in the drawing, outside the square, so the white
    // photograph shows there.
    EXPECT_GT(image->pixelColor(50, 50).green(), 240);
}

TEST_F(ImageEditingRepositoryTest, GivesNoneWithoutAPhotographOrAReadableDrawing)
{
    EXPECT_FALSE(repository.annotatedImage(record())) << "no drawing file is no annotated image";
    EXPECT_FALSE(repository.annotatedImage(ImageListItemModel{})) << "no location";

    // Unparseable text, JSON that is not a drawing, and an empty file each give no image.
    for (const QByteArray &bad : {QByteArray("not json"), QByteArray(R"({"hello": 1})"), QByteArray()}) {
        SCOPED_TRACE(bad.toStdString());
        writeAnnotation(bad);
        EXPECT_FALSE(repository.annotatedImage(record()));
    }

    // Even with a valid drawing, deleting the JPEG leaves nothing to paint on.
    writeAnnotation(redSquareJson());
    ASSERT_TRUE(QFile::remove(photoPath));
    EXPECT_FALSE(repository.annotatedImage(record())) << "the photograph is gone";
}

TEST_F(ImageEditingRepositoryTest, AnUnknownShapeIsSkippedUntilDecodingIsStrict)
{
    // The unknown "Blob" entry is skipped while decoding is lenient, so the red square still
    // renders; with strict decoding the whole read fails.
    writeAnnotation(redSquareJson(QStringLiteral(R"({"type":"Blob","id":"B"})")));
    EXPECT_TRUE(repository.annotatedImage(record()));
    setStrictShapeDecoding(true);
    EXPECT_FALSE(repository.annotatedImage(record()));
}

/** What the viewer's provider answers for `id` at `size`: its picture, or a null image with its error. */
QImage providedPicture(AnnotatedImageProvider &provider, const QString &id, QSize size, QString *error = nullptr)
{
    // Owns the response and waits up to 10 s for it to finish. The error string is read whether or
    // not the request failed, and the image is null when there is no texture factory.
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, size));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    EXPECT_TRUE(finished.wait(10000));
    if (error)
        *error = response->errorString();
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    return texture ? texture->image() : QImage();
}

// The viewer's picture of an annotated photograph: drawn as large as asked, keeping the
// photograph's proportions; the annotated thumbnail when the drawing does not read.
TEST_F(ImageEditingRepositoryTest, TheViewersPictureIsDrawnAtTheSizeAskedForOrIsTheThumbnail)
{
    writeAnnotation(redSquareJson());
    const QString thumbnail = FileUtility::shared().documentPath(FileUtility::thumbFolder, QStringLiteral("ABC.jpeg"));
    QDir().mkpath(QFileInfo(thumbnail).path());
    // A 72×36 blue thumbnail sits where the provider would fall back to it.
    ASSERT_TRUE(solid(72, 36, Qt::blue).save(thumbnail, "JPEG"));
    QUrl thumbnailUrl = QUrl::fromLocalFile(thumbnail);
    // The thumbnail URL carries a query, so the provider's id has to carry it too.
    thumbnailUrl.setQuery(QStringLiteral("v=3"));
    // As the viewer asks for it: the address made for the photograph, less its scheme and host.
    const QString prefix = QStringLiteral("image://annotated/");
    const QString url = AnnotatedImageProvider::urlFor(QStringLiteral("ABC.jpeg"), thumbnailUrl);
    ASSERT_TRUE(url.startsWith(prefix)) << url.toStdString();
    const QString id = url.mid(prefix.size());

    AnnotatedImageProvider provider(FileUtility::shared());
    // Asked for 2000×2000 with a 2:1 photograph, the picture fits as 2000×1000, with the red
    // square at its centre (1000,500).
    const QImage large = providedPicture(provider, id, QSize(2000, 2000));
    EXPECT_EQ(large.size(), QSize(2000, 1000));
    EXPECT_GT(large.pixelColor(1000, 500).red(), 240);
    EXPECT_LT(large.pixelColor(1000, 500).green(), 20);
    EXPECT_EQ(providedPicture(provider, id, QSize()).size(), QSize(1440, 720))
        << "unasked, a 720-point picture at the least scale";

    writeAnnotation("not json");
    // Once the drawing no longer parses, the provider answers with the 72×36 thumbnail even at
    // 2000×2000.
    EXPECT_EQ(providedPicture(provider, id, QSize(2000, 2000)).size(), QSize(72, 36));

    QString error;
    // An id that climbs out of the folder gives a null image along with an error.
    EXPECT_TRUE(providedPicture(provider, QStringLiteral("../ABC.jpeg"), QSize(100, 100), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace plumbrook
