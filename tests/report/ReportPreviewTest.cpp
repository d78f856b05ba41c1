#include "FileCallLog.h"
#include "ReportFixture.h"
#include "TestSupport.h"
#include "WebEngineSupport.h"

#include "foundation/files/FileUtility.h"
#include "foundation/settings/Preference.h"
#include "platform/paths/AppPaths.h"
#include "report/ReportFiles.h"
#include "report/ReportPreviewViewModel.h"
#include "report/record/ReportTemplates.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace plumbrook {
namespace {

using namespace std::chrono_literals;
using Stage = ReportPreviewViewModel::Stage;

/** Stands in for the desktop's handler of a URL scheme. */
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

/** A project as the project screen hands it over, with photographs in the app's Documents. */
class ReportPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::allowWebEngineAsRoot();
        ASSERT_TRUE(AppPaths::ensureCreated());
        const QString documents = FileUtility::shared().userDocumentDirectory();
        QDir(documents).mkpath(QStringLiteral("images"));
        QDir(documents).mkpath(QStringLiteral("appImages"));
    }

    ReportIssueImage photo(int index, int width = 800, int height = 600)
    {
        const QString name = QStringLiteral("photo-%1.jpeg").arg(index);
        // Each photograph looks different, so the PDF cannot share one picture between two.
        EXPECT_TRUE(test::ReportFolders::writePicture(
            FileUtility::shared().documentPath(FileUtility::imagesFolder, name), width, height,
            QColor((index * 47) % 256, (index * 91) % 256, (index * 13) % 256)));
        ReportIssueImage image;
        image.id = QStringLiteral("IMG-%1").arg(index);
        image.location = FileUtility::shared().documentUrl(FileUtility::imagesFolder, name);
        image.createdAt = report::referenceDate();
        return image;
    }

    ReportDataModel project(int issues)
    {
        ReportDataModel data;
        data.projectName = QStringLiteral("Harbour View");
        data.projectDescription = QStringLiteral("Second-fix inspection of the east wing");
        data.companyName = QStringLiteral("Plumb & Line Surveyors");
        data.auditorName = QStringLiteral("Robin Ash");
        data.preparedForLabel = QStringLiteral("Prepared for");
        data.assignedToLabel = QStringLiteral("Assigned to");
        data.issueSummary = QStringLiteral("%1 Issues Identified").arg(issues);
        data.projectDate = QStringLiteral("Tuesday, March 5, 2024");
        data.location = QStringLiteral("12 Quay Street");
        data.clientName = QStringLiteral("Marina Holdings");
        data.imageSize = 200;
        const QString logo = FileUtility::shared().documentPath(FileUtility::appImagesFolder, QStringLiteral("company_logo.png"));
        EXPECT_TRUE(test::ReportFolders::writePicture(logo, 400, 160, QColor(200, 30, 30)));
        data.companyLogo = QUrl::fromLocalFile(logo);
        int photoIndex = 0;
        for (int i = 0; i < issues; ++i) {
            ReportIssueModel issue;
            issue.title = QStringLiteral("Defect number %1").arg(i + 1);
            issue.comment = QStringLiteral("Comment for defect %1").arg(i + 1);
            issue.assignee = QStringLiteral("Crew %1").arg(i + 1);
            issue.images.append(photo(++photoIndex));
            data.issues.append(issue);
        }
        return data;
    }

    /** Runs the preview's work to its end; the view model's final stage. */
    Stage run(ReportPreviewViewModel &viewModel, const ReportDataModel &data, QList<QString> *labels = nullptr)
    {
        QObject::connect(&viewModel, &ReportPreviewViewModel::progressChanged, &viewModel, [&viewModel, labels] {
            if (labels)
                labels->append(viewModel.progressText());
        });
        viewModel.start(data);
        EXPECT_TRUE(test::waitUntil(
            [&] { return viewModel.stage() == Stage::Ready || viewModel.stage() == Stage::Failed; }, 90s));
        return viewModel.stage();
    }

    /** One drawing of a picture in a PDF, as pdfimages lists it: its page, its pixels and its resolution there. */
    struct Drawing
    {
        int page = 0;
        int width = 0;
        int height = 0;
        int object = 0;
        double xPpi = 0;
        double yPpi = 0;
    };

    static QList<Drawing> drawings(const QString &pdf)
    {
        // page num type width height color comp bpc enc interp object generation x-ppi y-ppi size ratio
        static const QRegularExpression row(
            QStringLiteral(R"(^\s*(\d+)\s+\d+\s+image\s+(\d+)\s+(\d+)(?:\s+\S+){5}\s+(\d+)\s+\d+\s+(\d+)\s+(\d+)\s)"));
        QList<Drawing> found;
        for (const QString &line : test::poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = row.match(line);
            if (match.hasMatch())
                found.append({match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                              match.captured(4).toInt(), match.captured(5).toDouble(), match.captured(6).toDouble()});
        }
        return found;
    }

    static int imageCount(const QString &pdf)
    {
        const QStringList lines = test::poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        int count = 0;
        static const QRegularExpression imageRow(QStringLiteral(R"(^\s*\d+\s+\d+\s+image\s)"));
        for (const QString &line : lines)
            count += imageRow.match(line).hasMatch() ? 1 : 0;
        return count;
    }
};

TEST_F(ReportPreview, TurnsAProjectIntoItsReportPdf)
{
    ReportDataModel data = project(14);
    ReportIssueImage missing = photo(99);
    QFile::remove(missing.location->toLocalFile());
    data.issues[3].images.append(missing);
    ReportIssueImage broken = photo(98);
    {
        QFile file(broken.location->toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a picture");
    }
    data.issues[6].images.append(broken);

    ReportPreviewViewModel viewModel;
    QList<QString> labels;
    ASSERT_EQ(run(viewModel, data, &labels), Stage::Ready) << viewModel.failureText().toStdString();

    const QString pdf = FileUtility::shared().temporaryDirectory() + QStringLiteral("/Harbour View Report.pdf");
    EXPECT_EQ(viewModel.shareLinkUrl(), QUrl::fromLocalFile(pdf));
    EXPECT_EQ(viewModel.fileName(), QStringLiteral("Harbour View Report.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));

    const QString info = test::poppler(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QLatin1String("(A4)"))) << info.toStdString();
    const int pages = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info).captured(1).toInt();
    ASSERT_GE(pages, 3);

    const QString first = test::pageText(pdf, 1);
    for (const char *text : {"Harbour View", "Plumb & Line Surveyors", "Marina Holdings", "12 Quay Street",
                             "Tuesday, March 5, 2024", "14 Issues Identified", "Second-fix inspection", "Defect number 1",
                             "Comment for defect 1", "Crew 1"})
        EXPECT_TRUE(first.contains(QLatin1String(text))) << text;
    EXPECT_FALSE(first.contains(QLatin1String("Page 0")));
    EXPECT_TRUE(test::pageText(pdf, 2).contains(QLatin1String("Page 1")));
    EXPECT_TRUE(test::pageText(pdf, 3).contains(QLatin1String("Page 2")));
    const QString all = test::poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(all.contains(QLatin1String("Defect number 14")));
    EXPECT_TRUE(all.contains(QLatin1String("Robin Ash")));

    // One picture per photograph that exists, and the logo; the user is told which issues lack one.
    EXPECT_EQ(imageCount(pdf), 14 + 1);
    ASSERT_TRUE(viewModel.toastMessage());
    EXPECT_EQ(viewModel.toastMessage()->message, QStringLiteral("Pictures missing for: Defect number 4, Defect number 7"));

    // The progress label rose to "Rendering preview", then saving.
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.contains(QStringLiteral("Rendering preview")));
    EXPECT_EQ(labels.last(), QStringLiteral("Saving generated report"));
}

TEST_F(ReportPreview, OnlyTheReportIsSyncedNotThePicturesItIsMadeOf)
{
    const ReportDataModel data = project(3);
    test::FileCallLog log(FileUtility::shared().temporaryDirectory());
    ReportPreviewViewModel viewModel;
    ASSERT_EQ(run(viewModel, data), Stage::Ready) << viewModel.failureText().toStdString();
    const QStringList calls = log.calls();

    // Each picture is a new file that takes its name, never synced.
    QStringList pictures = calls.filter(QStringLiteral("webview_"));
    pictures.sort();
    QStringList expected;
    for (const QString &name : {QStringLiteral("IMG-1"), QStringLiteral("IMG-2"), QStringLiteral("IMG-3"), QStringLiteral("companyLogo")})
        expected.append(QStringLiteral("rename .plumbrook-write.webview_%1.jpeg.XXXXXX webview_%1.jpeg").arg(name));
    EXPECT_EQ(test::asLines(pictures), test::asLines(expected));

    // The report the user shares: synced, renamed, then the folder that now names it.
    static const QRegularExpression sync(QStringLiteral("^(fsync|fdatasync|syncfs) "));
    EXPECT_EQ(test::asLines(calls.filter(sync)),
              test::asLines({QStringLiteral("fsync .plumbrook-write.Harbour View Report.pdf.XXXXXX"), QStringLiteral("fsync .")}));
    EXPECT_GT(calls.indexOf(QStringLiteral("fsync .")),
              calls.indexOf(QStringLiteral("rename .plumbrook-write.Harbour View Report.pdf.XXXXXX Harbour View Report.pdf")));
}

TEST_F(ReportPreview, UserTextsPrintLiterallyAndNameTheFileSafely)
{
    ReportDataModel data = project(1);
    data.projectName = QStringLiteral("<b>bold</b><img src=x onerror=alert(1)>");
    data.issues[0].title = QStringLiteral("<script>document.body.innerHTML='gone'</script>");
    ReportPreviewViewModel viewModel;
    ASSERT_EQ(run(viewModel, data), Stage::Ready) << viewModel.failureText().toStdString();

    const QString pdf = viewModel.shareLinkUrl().toLocalFile();
    EXPECT_EQ(QFileInfo(pdf).fileName(), report::reportPdfFileName(data.projectName));
    EXPECT_EQ(QFileInfo(pdf).absolutePath(), FileUtility::shared().temporaryDirectory());
    const QString text = test::pageText(pdf, 1);
    EXPECT_TRUE(text.contains(QLatin1String("<b>bold</b><img src=x onerror=alert(1)>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("<script>document.body.innerHTML='gone'</script>")));
}

TEST_F(ReportPreview, EveryTemplatePrintsTheProject)
{
    // With an issue without photographs, and one whose only photograph is gone.
    ReportDataModel data = project(2);
    data.issues.append(ReportIssueModel{});
    ReportIssueModel lost;
    lost.images.append(photo(97));
    QFile::remove(lost.images.constFirst().location->toLocalFile());
    data.issues.append(lost);
    for (const QString &name : {QStringLiteral("modern"), QStringLiteral("compact"), QStringLiteral("classic")}) {
        SCOPED_TRACE(name.toStdString());
        KeyValueStore::standard().set(StorageKeys::reportTemplateName, name);
        ReportPreviewViewModel viewModel;
        EXPECT_EQ(viewModel.templateFilename(), name);
        ASSERT_EQ(run(viewModel, data), Stage::Ready) << viewModel.failureText().toStdString();
        const QString text = test::poppler(QStringLiteral("pdftotext"), {viewModel.shareLinkUrl().toLocalFile(), QStringLiteral("-")});
        for (const char *expected : {"Harbour View", "Defect number 2", "Crew 2", "Marina Holdings"})
            EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;
        EXPECT_EQ(imageCount(viewModel.shareLinkUrl().toLocalFile()), 3);
    }
    KeyValueStore::standard().remove(StorageKeys::reportTemplateName);
}

/** A project of photographs of every shape, printed at one picture size (in points) with each template. */
class ReportPhotographs : public ReportPreview, public ::testing::WithParamInterface<int>
{
protected:
    void TearDown() override { KeyValueStore::standard().remove(StorageKeys::reportTemplateName); }
};

// Chromium's printing cuts a flex or grid item across a page break, and a line of pictures too
// when it would leave a lone line of its block on a page: each photograph must print whole, on one
// page, wherever the page breaks fall, with every template, at every picture size (the sizes the
// settings offer, and one a photograph is taller than a page at).
TEST_P(ReportPhotographs, EveryTemplatePrintsEachWholeOnOnePage)
{
    ReportDataModel data = project(0);
    data.companyLogo.reset(); // every picture is a photograph
    data.imageSize = GetParam();
    int photos = 0;
    const auto addIssue = [&](const QString &title, const QString &comment, const QList<QSize> &sizes) {
        ReportIssueModel issue;
        issue.title = title;
        issue.comment = comment;
        for (const QSize &size : sizes)
            issue.images.append(photo(++photos, size.width(), size.height()));
        data.issues.append(issue);
    };
    const QSize landscape(1000, 750), portrait(750, 1000), tall(400, 1200);
    QStringList longComment;
    for (int i = 1; i <= 36; ++i)
        longComment.append(QStringLiteral("Line %1 of the surveyor's notes on the damp course.").arg(i));
    addIssue(QStringLiteral("Cracked tile"), QStringLiteral("By the door."), {landscape});
    // More than a page of photographs in one issue.
    addIssue(QStringLiteral("Six photographs"), QStringLiteral("Across the hall."), QList<QSize>(6, landscape));
    // A comment that fills most of a page, so the issue's few lines of photographs straddle a break.
    addIssue(QStringLiteral("Long notes"), longComment.join(QLatin1Char('\n')), {portrait, tall, landscape, portrait});
    for (int i = 1; i <= 3; ++i)
        addIssue(QStringLiteral("Small issue %1").arg(i), QStringLiteral("Seen on the walk-round."),
                 QList<QSize>{portrait, landscape, tall}.mid(0, i));
    data.issueSummary = QStringLiteral("%1 Issues Identified").arg(data.issues.size());

    // A4 less the top and bottom margins, in points.
    constexpr double printableHeight = 841.89 - 32 - 96;
    ASSERT_FALSE(reportTemplateBaseNames().isEmpty());
    for (const QString &name : reportTemplateBaseNames()) {
        SCOPED_TRACE(name.toStdString());
        KeyValueStore::standard().set(StorageKeys::reportTemplateName, name);
        ReportPreviewViewModel viewModel;
        ASSERT_EQ(run(viewModel, data), Stage::Ready) << viewModel.failureText().toStdString();
        const QString pdf = viewModel.shareLinkUrl().toLocalFile();

        // Each photograph is drawn once: a cut one is drawn on two pages.
        const QList<Drawing> drawn = drawings(pdf);
        QMap<int, int> timesDrawn;
        for (const Drawing &drawing : drawn)
            ++timesDrawn[drawing.object];
        EXPECT_EQ(timesDrawn.size(), photos);
        for (const Drawing &drawing : drawn) {
            SCOPED_TRACE(QStringLiteral("picture %1 of %2 x %3 on page %4")
                             .arg(drawing.object).arg(drawing.width).arg(drawing.height).arg(drawing.page).toStdString());
            EXPECT_EQ(timesDrawn.value(drawing.object), 1) << "cut across a page break";
            // Whole within the page's printable height, and not stretched (the resolutions are
            // whole numbers, of pictures whose sides the layout snaps to its own units).
            EXPECT_LE(drawing.height * 72.0 / drawing.yPpi, printableHeight);
            EXPECT_NEAR(drawing.xPpi, drawing.yPpi, 1 + drawing.yPpi * 0.03);
            // Prepared at two pixels a point at the least, on a screen of scale 1 too: at least
            // 144 pixels an inch on paper, and twice the picture size's pixels.
            EXPECT_GE(drawing.xPpi, 144 - 2);
            EXPECT_GE(std::max(drawing.width, drawing.height), 2 * std::min<qint64>(data.imageSize, 720));
            // The full-width templates print a photograph of the sizes offered at its size in
            // points (two pixels a point), less the frame the template draws inside it (and the
            // resolution's rounding).
            if (name != QLatin1String("compact") && data.imageSize <= 300) {
                EXPECT_GE(drawing.width * 72.0 / drawing.xPpi, drawing.width / 2.0 - 8.0);
            }
        }

        // The rest as it was: the title on the first page, "Page 1", "Page 2"… on the next, every issue.
        const QStringList pages = test::poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                                      .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        ASSERT_GE(pages.size(), 2);
        EXPECT_TRUE(pages.constFirst().contains(QLatin1String("Harbour View")));
        EXPECT_FALSE(pages.constFirst().contains(QLatin1String("Page 0")));
        for (qsizetype i = 1; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1").arg(i))) << "page " << i + 1;
        const QString all = pages.join(QLatin1Char(' ')).simplified();
        for (const ReportIssueModel &issue : std::as_const(data.issues))
            EXPECT_TRUE(all.contains(*issue.title)) << issue.title->toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(PictureSizes, ReportPhotographs, ::testing::Values(100, 200, 300, 1000),
                         [](const ::testing::TestParamInfo<int> &info) { return "Points" + std::to_string(info.param); });

TEST_F(ReportPreview, AnUnknownTemplateFallsBackToTheDefaultOneAndSaysSo)
{
    KeyValueStore::standard().set(StorageKeys::reportTemplateName, QStringLiteral("vanished"));
    ReportPreviewViewModel viewModel;
    EXPECT_EQ(viewModel.templateFilename(), QStringLiteral("modern"));
    EXPECT_EQ(run(viewModel, project(1)), Stage::Ready) << viewModel.failureText().toStdString();
    EXPECT_EQ(KeyValueStore::standard().stringValue(StorageKeys::reportTemplateName), QStringLiteral("vanished"))
        << "the setting is left as the user chose it";
    KeyValueStore::standard().remove(StorageKeys::reportTemplateName);
    ASSERT_TRUE(viewModel.toastMessage());
    EXPECT_EQ(viewModel.toastMessage()->message,
              QStringLiteral("Report template \"vanished\" not found: the default template was used"));
    EXPECT_TRUE(test::pageText(viewModel.shareLinkUrl().toLocalFile(), 1).contains(QLatin1String("Harbour View")));
}

TEST_F(ReportPreview, WithoutAnyTemplateTheReportEndsWithAToastNotAnEmptyReport)
{
    const QString pdf = FileUtility::shared().temporaryDirectory() + QStringLiteral("/Harbour View Report.pdf");
    QFile::remove(pdf);
    QTemporaryDir noTemplates;
    // Put back as it was, for the next case of a binary run whole.
    std::optional<test::ScopedEnvironment> templates;
    templates.emplace("PLUMBROOK_REPORT_RESOURCES", QFile::encodeName(noTemplates.path()));
    ReportPreviewViewModel viewModel;
    const Stage stage = run(viewModel, project(1));
    templates.reset();
    EXPECT_EQ(stage, Stage::Failed);
    ASSERT_TRUE(viewModel.toastMessage());
    EXPECT_EQ(viewModel.toastMessage()->message, QStringLiteral("Report template not found"));
    EXPECT_EQ(viewModel.failureText(), QStringLiteral("Report template not found"));
    EXPECT_TRUE(viewModel.shareLinkUrl().isEmpty());
    EXPECT_FALSE(QFile::exists(pdf));
    // It failed before any picture was made.
    EXPECT_TRUE(QDir(FileUtility::shared().temporaryDirectory()).entryList({QStringLiteral("webview_*.jpeg")}, QDir::Files).isEmpty());
}

TEST_F(ReportPreview, TheLogoTheSignatureAndTheIssuesThatLostAPictureAreNamed)
{
    ReportDataModel data;
    for (const char *title : {"Cracked tile", "", "Loose rail", "Damp patch", "Open joint"}) {
        ReportIssueModel issue;
        if (*title)
            issue.title = QLatin1String(title);
        data.issues.append(issue);
    }
    data.issues[3].title.reset();
    const struct
    {
        report::MissingPictures missing;
        const char *message;
    } cases[] = {
        {{{0}}, "Pictures missing for: Cracked tile"},
        {{{1, 3}}, "Pictures missing for: Issue 2, Issue 4"},
        {{{0, 1, 2, 3, 4}}, "Pictures missing for: Cracked tile, Issue 2, Loose rail and 2 more"},
        {{{}, true, false}, "Pictures missing for: Company Logo"},
        {{{}, false, true}, "Pictures missing for: Signature"},
        {{{2}, true, true}, "Pictures missing for: Company Logo, Signature, Loose rail"},
        {{{0, 4}, false, true}, "Pictures missing for: Signature, Cracked tile, Open joint"},
        {{{0, 1}, true, true}, "Pictures missing for: Company Logo, Signature, Cracked tile and 1 more"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportPreviewViewModel::missingPicturesMessage(data, c.missing), QLatin1String(c.message));
}

// A logo that does not read and a signature whose file is gone are left out, and said to be.
TEST_F(ReportPreview, ALogoOrSignatureThatCannotBePreparedIsNamed)
{
    ReportDataModel data = project(1);
    {
        QFile logo(data.companyLogo->toLocalFile());
        ASSERT_TRUE(logo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        logo.write("not a picture");
    }
    data.userSignature = FileUtility::shared().documentUrl(FileUtility::appImagesFolder, QStringLiteral("user_signature.png"));
    QFile::remove(data.userSignature->toLocalFile());

    ReportPreviewViewModel viewModel;
    ASSERT_EQ(run(viewModel, data), Stage::Ready) << viewModel.failureText().toStdString();
    ASSERT_TRUE(viewModel.toastMessage());
    EXPECT_EQ(viewModel.toastMessage()->message, QStringLiteral("Pictures missing for: Company Logo, Signature"));
    EXPECT_EQ(imageCount(viewModel.shareLinkUrl().toLocalFile()), 1) << "the photograph only";
    EXPECT_EQ(QFileInfo(data.companyLogo->toLocalFile()).size(), 13) << "the logo's file is left as it is";
}

TEST_F(ReportPreview, AReportThatCannotBeWrittenSaysSoAndOffersNothingToShare)
{
    // A folder where the report's file would go: the write fails.
    const QString pdf = FileUtility::shared().temporaryDirectory() + QStringLiteral("/Harbour View Report.pdf");
    QFile::remove(pdf);
    ASSERT_TRUE(QDir().mkpath(pdf));
    ReportPreviewViewModel viewModel;
    const Stage stage = run(viewModel, project(1));
    QDir(pdf).removeRecursively();
    ASSERT_EQ(stage, Stage::Failed);
    ASSERT_TRUE(viewModel.toastMessage());
    EXPECT_EQ(viewModel.toastMessage()->message, QStringLiteral("Unable to save pdf"));
    EXPECT_TRUE(viewModel.shareLinkUrl().isEmpty());
    EXPECT_TRUE(viewModel.suggestedCopyUrl().isEmpty());
}

TEST_F(ReportPreview, ProgressLabels)
{
    const struct
    {
        float progress;
        const char *label;
    } cases[] = {{0.0f, "Preparing annotations: 0%"}, {1.0f / 3, "Preparing annotations: 33%"},
                 {2.0f / 3, "Preparing annotations: 66%"}, {0.456f, "Preparing annotations: 45%"},
                 {1.0f, "Rendering preview"}, {2.0f, "Saving generated report"}};
    for (const auto &c : cases)
        EXPECT_EQ(ReportPreviewViewModel::progressLabel(c.progress), QLatin1String(c.label)) << c.progress;
}

TEST_F(ReportPreview, LeavingDeletesThePicturesButKeepsTheReportAndSharingIsRemembered)
{
    const QString temporary = FileUtility::shared().temporaryDirectory();
    QString pdf;
    {
        // Sharing is remembered in the preferences the screen was given.
        KeyValueStore store(test::home() + QStringLiteral("/report-preferences.json"));
        Preference preference(store);
        ReportPreviewViewModel viewModel(preference, FileUtility::shared());
        ASSERT_EQ(run(viewModel, project(2)), Stage::Ready);
        pdf = viewModel.shareLinkUrl().toLocalFile();
        EXPECT_EQ(QDir(temporary).entryList({QStringLiteral("webview_*.jpeg")}, QDir::Files).size(), 3);

        viewModel.markShared();
        EXPECT_EQ(preference.isPDFShared.value(), true);
        EXPECT_EQ(keyValueAs<bool>(store, StorageKeys::userSharedPdf), true);
        EXPECT_EQ(keyValueAs<bool>(KeyValueStore::standard(), StorageKeys::userSharedPdf), std::nullopt);

        // A copy where the user chose, replacing what was there.
        const QString copy = temporary + QStringLiteral("/chosen/copy.pdf");
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile old(copy);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        EXPECT_EQ(viewModel.suggestedCopyUrl().fileName(), QStringLiteral("Harbour View Report.pdf"))
            << "its own name, offered in the user's Documents";
        EXPECT_TRUE(viewModel.saveCopy(QUrl::fromLocalFile(copy)));
        ASSERT_TRUE(viewModel.toastMessage());
        EXPECT_EQ(viewModel.toastMessage()->message, QStringLiteral("Saved to ") + FileUtility::displayPath(copy));
        QFile copied(copy);
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copied.readAll().startsWith("%PDF"));
        EXPECT_FALSE(viewModel.saveCopy(QUrl::fromLocalFile(temporary + QStringLiteral("/no/such/folder/x.pdf"))));

        // No desktop application for the file or its folder (as offscreen): the user is told where it is.
        QList<QStringList> cannotOpen;
        QObject::connect(&viewModel, &ReportPreviewViewModel::desktopCannotOpen,
                         [&cannotOpen](const QString &title, const QString &message, const QString &location) {
                             cannotOpen.append({title, message, location});
                         });
        EXPECT_FALSE(viewModel.openReport());
        EXPECT_FALSE(viewModel.showInFolder());
        EXPECT_EQ(cannotOpen,
                  (QList<QStringList>{
                      {QStringLiteral("Open"), QStringLiteral("No app is set up to open PDF files. The report is here:"), pdf},
                      {QStringLiteral("Show in Folder"),
                       QStringLiteral("No file manager is set up to show it. The report is here:"), pdf}}));
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        EXPECT_TRUE(viewModel.showInFolder());
        EXPECT_TRUE(viewModel.openReport());
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl::fromLocalFile(temporary), QUrl::fromLocalFile(pdf)}));
        EXPECT_EQ(cannotOpen.count(), 2);
    }
    EXPECT_TRUE(QDir(temporary).entryList({QStringLiteral("webview_*.jpeg")}, QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(pdf));
}

} // namespace
} // namespace plumbrook

#include "ReportPreviewTest.moc"
