#include "ReportFixture.h"
#include "TestSupport.h"
#include "WebEngineSupport.h"

#include "foundation/files/FileUtility.h"
#include "foundation/settings/Preference.h"
#include "platform/paths/AppPaths.h"
#include "report/ReportFiles.h"
#include "report/ReportPreviewViewModel.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

    ReportIssueImage photo(int index)
    {
        const QString name = QStringLiteral("photo-%1.jpeg").arg(index);
        // Each photograph looks different, so the PDF cannot share one picture between two.
        EXPECT_TRUE(test::ReportFolders::writePicture(
            FileUtility::shared().documentPath(FileUtility::imagesFolder, name), 800, 600,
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
