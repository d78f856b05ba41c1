/*
 * Tests report picture preparation. processReportImage copies a photograph into the temporary
 * folder as webview_<id>.jpeg, sized from the report's picture size in points times a pixel scale,
 * and resizeAndSaveReportImage does the same for the logo and signature. prepareReportData runs
 * these over a whole record on a thread pool, reporting progress counts and honouring
 * cancellation. dropUnpreparedPictures then takes out the pictures that did not reach the
 * temporary folder and names the affected issues. Annotated photographs go through an
 * AnnotationRenderer: a declining one, a red-painting fake, or the app's own.
 */
#include "ReportFixture.h"

#include "photos/AnnotatedRendering.h"
#include "report/ReportPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <mutex>

namespace plumbrook {
namespace {

using test::ReportFolders;

// Gives the pixel size of the written file; a missing or non-local URL gives an invalid size, so
// the size comparison fails.
QSize sizeOf(const std::optional<QUrl> &url)
{
    if (!url || !url->isLocalFile())
        return {};
    return QImageReader(url->toLocalFile()).size();
}

// A renderer that never produces an image, so every photograph takes the plain path.
report::AnnotationRenderer plainOnly()
{
    return [](const QString &, const QByteArray &, int) -> std::optional<QImage> { return std::nullopt; };
}

/** Stands in for annotated rendering: a 4:3 picture of the size asked for, red, whenever the drawing reads "ok". */
report::AnnotationRenderer fakeAnnotation()
{
    return [](const QString &photoPath, const QByteArray &drawing, int dimension) -> std::optional<QImage> {
        // Also declines when the photograph cannot be loaded, as a failed render would.
        if (drawing != "ok" || QImage(photoPath).isNull())
            return std::nullopt;
        // The width is the dimension asked for and the height three quarters of it, so the output
        // size shows which dimension the renderer was given.
        QImage image(dimension, dimension * 3 / 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    };
}

void writeDrawing(const ReportFolders &folders, const ReportIssueImage &image, const QByteArray &content)
{
    // The drawing is looked up by the photograph's base name under Documents/annotations, with the
    // .annot extension.
    const QString base = QFileInfo(image.location->toLocalFile()).completeBaseName();
    QFile file(folders.documents() + QStringLiteral("/annotations/") + base + QStringLiteral(".annot"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Fitted to the picture size in points and drawn at the scale: on a desktop's screen, at 2 pixels
// a point at the least. A photograph of fewer pixels is enlarged, to print at its size all the same,
// up to the 720 points a page shows at the most.
TEST(ReportPictures, PhotographsAreFittedToThePictureSizeAtTheScale)
{
    ReportFolders folders;
    const ReportIssueImage photo = folders.addPhoto(4000, 3000, QStringLiteral("P1"));
    const ReportIssueImage small = folders.addPhoto(150, 100, QStringLiteral("P2"));
    // Each case gives the pixel size of the saved JPEG. At 200 points the 4000x3000 photo becomes
    // 200x150 at scale 1 and 400x300 at scale 2. The 150x100 photo stays 150x100 at scale 1 and is
    // doubled at scale 2. An imageSize of 0 keeps the original pixels.
    const struct
    {
        const ReportIssueImage &photo;
        qint64 imageSize;
        double scale;
        QSize expected;
    } cases[] = {{photo, 200, 1, {200, 150}},   {photo, 1000, 1, {1000, 750}}, {photo, 5000, 1, {4000, 3000}},
                 {photo, 200, 2, {400, 300}},   {photo, 100, 3, {300, 225}},   {photo, 1000, 2, {2000, 1500}},
                 {small, 200, 1, {150, 100}},   {small, 200, 2, {300, 200}},
                 // Larger than a page shows, or with no limit: never enlarged past its own pixels.
                 {photo, 5000, 2, {4000, 3000}}, {photo, 0, 2, {4000, 3000}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2 points, scale %3").arg(*c.photo.id).arg(c.imageSize).arg(c.scale).toStdString());
        const std::optional<QUrl> url = report::processReportImage(c.photo, c.imageSize, folders.folders(), plainOnly(), c.scale);
        ASSERT_TRUE(url);
        // The output name is fixed by the image id, so the same photograph always lands on the
        // same temporary file.
        EXPECT_EQ(url->toLocalFile(), folders.temporary() + QStringLiteral("/webview_%1.jpeg").arg(*c.photo.id));
        EXPECT_EQ(sizeOf(url), c.expected);
    }
}

TEST(ReportPictures, AnnotatedPhotographsGoThroughTheRendererAndInvalidDrawingsFallBack)
{
    ReportFolders folders;
    const ReportIssueImage annotated = folders.addPhoto(1000, 500, QStringLiteral("A"));
    writeDrawing(folders, annotated, "ok");
    const ReportIssueImage broken = folders.addPhoto(1000, 500, QStringLiteral("B"), QColor(10, 200, 10));
    writeDrawing(folders, broken, "{not json");

    // Drawn at the size it is shown at: the picture size (720 points at most), at the scale.
    const struct
    {
        qint64 imageSize;
        double scale;
        QSize expected;
    } cases[] = {{200, 1, {200, 150}}, {200, 2, {400, 300}}, {1000, 1, {720, 540}}, {1000, 2, {1440, 1080}}};
    // 1000 points is held to 720 before scaling, so scale 2 asks the renderer for 1440 pixels, and
    // the fake's 4:3 shape gives 1440x1080.
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 points, scale %2").arg(c.imageSize).arg(c.scale).toStdString());
        const std::optional<QUrl> a = report::processReportImage(annotated, c.imageSize, folders.folders(), fakeAnnotation(), c.scale);
        EXPECT_EQ(sizeOf(a), c.expected);
        // The centre pixel must be red, which shows that the rendered image was saved rather than
        // the plain gradient.
        EXPECT_GT(qRed(QImage(a->toLocalFile()).pixel(c.expected.width() / 2, c.expected.height() / 2)), 200);
    }

    // The broken drawing makes the fake decline, so the 1000x500 photo is fitted plainly: 400
    // pixels wide at scale 2 gives 400x200.
    const std::optional<QUrl> b = report::processReportImage(broken, 200, folders.folders(), fakeAnnotation(), 2);
    EXPECT_EQ(sizeOf(b), QSize(400, 200)); // the plain photograph
}

TEST(ReportPictures, TheAppsRendererPaintsTheDrawingAndReadsAsStrictlyAsTheProcess)
{
    ReportFolders folders;
    // A 100x50 drawing with a thick red line across its middle; on the blue-tinted photo, the
    // centre pixel turns red only if the line was painted at the right place.
    const QByteArray redBar = R"({"size": [100, 50], "shapes": [)"
                              R"({"type": "Line", "id": "L", "a": [0, 25], "b": [100, 25], "strokeColor": "#ff0000ff", "strokeWidth": 12}]})";
    const QByteArray withUnknown = R"({"size": [100, 50], "shapes": [{"type": "Blob", "id": "B"},)"
                                   R"({"type": "Line", "id": "L", "a": [0, 25], "b": [100, 25], "strokeColor": "#ff0000ff", "strokeWidth": 12}]})";
    const ReportIssueImage first = folders.addPhoto(1000, 500, QStringLiteral("A"), QColor(0, 0, 255));
    writeDrawing(folders, first, redBar);
    const ReportIssueImage second = folders.addPhoto(1000, 500, QStringLiteral("B"), QColor(0, 0, 255));
    writeDrawing(folders, second, withUnknown);

    // Samples the centre of the 200x100 output, where the line crosses.
    auto centre = [](const std::optional<QUrl> &url) { return QImage(url->toLocalFile()).pixel(100, 50); };
    const std::optional<QUrl> a = report::processReportImage(first, 200, folders.folders(), report::defaultAnnotationRenderer(), 1);
    EXPECT_EQ(sizeOf(a), QSize(200, 100));
    EXPECT_GT(qRed(centre(a)), 200);
    EXPECT_LT(qBlue(centre(a)), 80);

    // Lenient: the unknown shape is skipped and the line painted; strict: the plain photograph.
    setStrictShapeDecoding(false);
    EXPECT_GT(qRed(centre(report::processReportImage(second, 200, folders.folders(), report::defaultAnnotationRenderer(), 1))), 200);
    setStrictShapeDecoding(true);
    EXPECT_GT(qBlue(centre(report::processReportImage(second, 200, folders.folders(), report::defaultAnnotationRenderer(), 1))), 200);
    // Set back to lenient so the strict setting does not carry into later tests.
    setStrictShapeDecoding(false);
}

TEST(ReportPictures, PhotographsThatCannotBePreparedKeepOrLoseTheirLocation)
{
    ReportFolders folders;
    const ReportIssueImage missing = folders.missingPhoto();
    // A photograph whose file is missing keeps its original location rather than losing it.
    EXPECT_EQ(report::processReportImage(missing, 200, folders.folders(), plainOnly(), 2), missing.location);

    ReportIssueImage noLocation = missing;
    noLocation.location.reset();
    // With no location at all there is nothing to keep, so the result is empty.
    EXPECT_FALSE(report::processReportImage(noLocation, 200, folders.folders(), plainOnly(), 2));
}

TEST(ReportPictures, PhotographsWithoutAUsableIdGetFreshNames)
{
    ReportFolders folders;
    ReportIssueImage first = folders.addPhoto(300, 200);
    ReportIssueImage second = folders.addPhoto(300, 200);
    // One photo has no id and the other an id that would climb out of the folder; both must get
    // distinct names inside the temporary folder.
    first.id.reset();
    second.id = QStringLiteral("../escape");
    const std::optional<QUrl> a = report::processReportImage(first, 200, folders.folders(), plainOnly(), 2);
    const std::optional<QUrl> b = report::processReportImage(second, 200, folders.folders(), plainOnly(), 2);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    for (const QUrl &url : {*a, *b})
        EXPECT_EQ(QFileInfo(url.toLocalFile()).absolutePath(), folders.temporary());
}

TEST(ReportPictures, LogoAndSignatureAreAtMostTheSmallerOf300AndThePictureSize)
{
    ReportFolders folders;
    const QString logo = folders.documents() + QStringLiteral("/appImages/company_logo.png");
    const QString signature = folders.documents() + QStringLiteral("/appImages/user_signature.png");
    ASSERT_TRUE(ReportFolders::writePicture(logo, 250, 100));
    ASSERT_TRUE(ReportFolders::writePicture(signature, 120, 60));
    const QString bigLogo = folders.documents() + QStringLiteral("/appImages/big.png");
    ASSERT_TRUE(ReportFolders::writePicture(bigLogo, 1200, 600));

    // The limit is the smaller of 300 and imageSize, times the scale. The 250x100 logo at 200
    // points becomes 200x80. The 1200x600 logo at 1000 points is held to 300x150, and to 600x300
    // at scale 2. The 120x60 signature already fits at scale 1 and is doubled at scale 2.
    const struct
    {
        QString path;
        qint64 imageSize;
        double scale;
        QSize expected;
    } cases[] = {{logo, 200, 1, {200, 80}},         {signature, 200, 1, {120, 60}}, {bigLogo, 1000, 1, {300, 150}},
                 {logo, 200, 2, {400, 160}},        {signature, 200, 2, {240, 120}}, {bigLogo, 1000, 2, {600, 300}},
                 {bigLogo, 100, 3, {300, 150}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2 points, scale %3").arg(QFileInfo(c.path).fileName()).arg(c.imageSize).arg(c.scale).toStdString());
        EXPECT_EQ(sizeOf(report::resizeAndSaveReportImage(QUrl::fromLocalFile(c.path), c.imageSize, QStringLiteral("companyLogo"),
                                                          folders.folders(), c.scale)),
                  c.expected);
    }
    const QUrl gone = QUrl::fromLocalFile(folders.documents() + QStringLiteral("/appImages/gone.png"));
    // A missing file gives back the URL it was given.
    EXPECT_EQ(report::resizeAndSaveReportImage(gone, 200, QStringLiteral("signature"), folders.folders(), 2), gone);
}

// Every photograph is a 640x480 file with a fresh random id, so each output name can be traced
// back to its source.
ReportDataModel recordWith(ReportFolders &folders, int issues, int photosPerIssue)
{
    ReportDataModel data;
    data.projectName = QStringLiteral("Site A");
    data.imageSize = 200;
    for (int i = 0; i < issues; ++i) {
        ReportIssueModel issue;
        issue.title = QStringLiteral("Issue %1").arg(i + 1);
        for (int j = 0; j < photosPerIssue; ++j)
            issue.images.append(folders.addPhoto(640, 480));
        data.issues.append(issue);
    }
    return data;
}

TEST(PrepareReportData, ReplacesEveryPictureInOrderAndCountsProgress)
{
    ReportFolders folders;
    // Three issues of two photos, one extra missing photo and a signature make seven pictures, so
    // progress must count from 1 to 7.
    ReportDataModel data = recordWith(folders, 3, 2);
    data.issues[1].images.append(folders.missingPhoto());
    const QString signature = folders.documents() + QStringLiteral("/appImages/user_signature.png");
    ASSERT_TRUE(ReportFolders::writePicture(signature, 120, 60));
    data.userSignature = QUrl::fromLocalFile(signature);

    std::mutex mutex;
    QList<int> counts;
    int totals = 0;
    const std::atomic<bool> cancelled = false;
    // The callback may run on pool threads, so it records under a mutex; the counts are sorted
    // afterwards because pictures can finish in any order.
    const std::optional<ReportDataModel> prepared = report::prepareReportData(
        data, folders.folders(), plainOnly(),
        [&](int finished, int total) {
            std::lock_guard lock(mutex);
            counts.append(finished);
            totals = total;
        },
        cancelled, QThreadPool::globalInstance(), 2);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->pictureScale, 2) << "the page is told the pictures' scale";

    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(totals, 7);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) {
            const ReportIssueImage &image = prepared->issues[i].images[j];
            EXPECT_EQ(image.location->toLocalFile(),
                      folders.temporary() + QStringLiteral("/webview_") + *data.issues[i].images[j].id + QStringLiteral(".jpeg"));
            EXPECT_EQ(image.id, data.issues[i].images[j].id);
        }
    }
    // The missing photo keeps its Documents location, just as processReportImage does for a single
    // file.
    EXPECT_EQ(prepared->issues[1].images[2].location, data.issues[1].images[2].location); // the missing one
    EXPECT_EQ(prepared->userSignature, QUrl::fromLocalFile(folders.temporary() + QStringLiteral("/webview_signature.jpeg")));
    // No logo in the input means none in the output.
    EXPECT_FALSE(prepared->companyLogo);
}

TEST(PrepareReportData, PicturesThatWereNotPreparedAreTakenOutAndTheirIssuesNamed)
{
    ReportFolders folders;
    ReportDataModel data = recordWith(folders, 4, 1);
    data.issues[1].images = {folders.missingPhoto()};
    data.issues[2].images.append(folders.missingPhoto());
    data.issues[3].images.append(ReportIssueImage{}); // a row without a file
    const QString logo = folders.documents() + QStringLiteral("/appImages/company_logo.png");
    // A logo file that exists but cannot be read as a picture.
    QFile notAPicture(logo);
    ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
    notAPicture.write("not a picture");
    notAPicture.close();
    data.companyLogo = QUrl::fromLocalFile(logo);

    const std::atomic<bool> cancelled = false;
    std::optional<ReportDataModel> prepared =
        report::prepareReportData(data, folders.folders(), plainOnly(), {}, cancelled, QThreadPool::globalInstance(), 2);
    ASSERT_TRUE(prepared);
    // Issues 1 and 2 hold missing photos and issue 3 a row without a file, so those three indexes
    // are named; issue 0 is fully prepared.
    const report::MissingPictures missing = report::dropUnpreparedPictures(*prepared, folders.temporary());
    EXPECT_EQ(missing.issues, (QList<int>{1, 2, 3}));
    EXPECT_TRUE(missing.companyLogo);
    EXPECT_FALSE(missing.userSignature) << "the record has none";
    EXPECT_TRUE(prepared->issues[0].images[0].location);
    EXPECT_FALSE(prepared->issues[1].images[0].location);
    EXPECT_TRUE(prepared->issues[2].images[0].location) << "the issue keeps the photograph it has";
    EXPECT_FALSE(prepared->issues[2].images[1].location);
    EXPECT_FALSE(prepared->issues[3].images[1].location);
    EXPECT_FALSE(prepared->companyLogo) << "the page may not read the Documents folder";
    // Three pictures reached the temporary folder: the photo of issue 0 and the one real photo in
    // each of issues 2 and 3.
    EXPECT_EQ(report::preparedPictureFiles(*prepared, folders.temporary()).size(), 3);
}

TEST(PrepareReportData, ACancelledPreparationGivesNothingAndLeavesNoPictures)
{
    ReportFolders folders;
    const ReportDataModel data = recordWith(folders, 4, 2);
    // A single-thread pool finishes pictures one at a time, so setting the flag when the second
    // finishes stops the rest of the eight.
    std::atomic<bool> cancelled = false;
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    const std::optional<ReportDataModel> prepared = report::prepareReportData(
        data, folders.folders(), plainOnly(), [&](int finished, int) { if (finished == 2) cancelled = true; }, cancelled,
        &pool, 2);
    EXPECT_FALSE(prepared);
    // Pictures written before the cancel must be removed too.
    EXPECT_TRUE(QDir(folders.temporary()).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace plumbrook
