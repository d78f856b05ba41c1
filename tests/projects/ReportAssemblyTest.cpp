/*
 * Checks assembleReportData and the issueSummary helper it uses. assembleReportData turns a
 * project, the app settings, a FileUtility, a locale and a time zone into the record the report
 * template receives. A fixed US English locale and UTC keep date text reproducible. The issue and
 * siteB helpers build inputs with known ids, dates and photograph paths, so each test can compare
 * the record field by field.
 */
#include "foundation/files/FileUtility.h"
#include "projects/details/ReportAssembly.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

const QLocale us(QLocale::English, QLocale::UnitedStates);
const QTimeZone utc = QTimeZone::utc();
// Documents folder /docs and temporary folder /docs-tmp; company images are expected to resolve
// under /docs/appImages.
const FileUtility files(QStringLiteral("/docs"), QStringLiteral("/docs-tmp"));

// Builds an issue whose id is ISSUE- plus the title, created 2024-03-05 09:00 UTC. With
// photographs = 2 it gets IMG-0 and IMG-1 at 10:00 and 10:01. The first photograph's full location
// becomes the thumbnail, and the thumbnail URLs carry a query, so a test can tell a photograph
// from its thumbnail.
IssueListItemModel issue(const QString &title, int photographs = 0)
{
    IssueListItemModel record;
    record.id = QStringLiteral("ISSUE-") + title;
    record.title = title;
    record.createdAt = QDateTime(QDate(2024, 3, 5), QTime(9, 0), utc);
    for (int i = 0; i < photographs; ++i) {
        ImageListItemModel image;
        image.id = QStringLiteral("IMG-%1").arg(i);
        image.issueId = record.id;
        image.location = QUrl::fromLocalFile(QStringLiteral("/docs/images/%1.jpeg").arg(i));
        image.thumbLocation = QUrl(QStringLiteral("file:///docs/thumb/%1.jpeg?v=2").arg(i));
        image.createdAt = QDateTime(QDate(2024, 3, 5), QTime(10, i), utc);
        record.images.append(image);
    }
    if (!record.images.isEmpty())
        record.thumbImage = record.images[0].location;
    return record;
}

// Site B has both a reference and a client, so tests can check that one is dropped and the other
// kept; its issues are titled Issue 1 to Issue n and have no photographs.
ProjectListItemModel siteB(int issues)
{
    ProjectListItemModel project;
    project.id = QStringLiteral("P");
    project.title = QStringLiteral("Site B");
    project.reference = QStringLiteral("Job2141");
    project.client = QStringLiteral("Ada");
    for (int i = 0; i < issues; ++i)
        project.issues.append(issue(QStringLiteral("Issue %1").arg(i + 1)));
    return project;
}

TEST(ReportAssembly, DefaultSettingsGiveTheDefaultWordsAndNoCompany)
{
    const ReportDataModel data = assembleReportData(siteB(2), AppSettings(), files, us, utc);
    EXPECT_EQ(data.projectName, QStringLiteral("Site B"));
    // Two issues take the plural word, which reads Issues with default settings, followed by
    // Identified.
    EXPECT_EQ(data.issueSummary, QStringLiteral("2 Issues Identified"));
    EXPECT_EQ(data.imageSize, 200);
    EXPECT_EQ(data.companyName, std::nullopt);
    EXPECT_EQ(data.auditorName, std::nullopt);
    EXPECT_EQ(data.companyLogo, std::nullopt);
    EXPECT_EQ(data.userSignature, std::nullopt);
    EXPECT_EQ(data.preparedForLabel, QStringLiteral("Prepared for"));
    EXPECT_EQ(data.assignedToLabel, QStringLiteral("Assigned to"));
    EXPECT_EQ(data.clientName, QStringLiteral("Ada"));
    EXPECT_EQ(data.description, std::nullopt);
    EXPECT_EQ(data.projectDate, std::nullopt);
}

TEST(ReportAssembly, TheProjectsReferenceStaysOutOfTheReport)
{
    const ReportDataModel data = assembleReportData(siteB(1), AppSettings(), files, us, utc);
    EXPECT_EQ(data.jobReference, std::nullopt);
    // Also searches the encoded JSON, so the reference cannot reach the template through any other
    // member.
    EXPECT_FALSE(report::encode(data).contains("Job2141")) << "nowhere in what the template receives";
}

TEST(ReportAssembly, TheSummaryUsesTheSettingsWords)
{
    IdentifierSetting words;
    words.issue = QStringLiteral("Defect");
    words.issues = QStringLiteral("Defects");
    words.identified = QStringLiteral("Found");
    // Counts 0 and 1 both take the singular word; only 3 takes the plural.
    const std::pair<int, const char *> cases[] = {{0, "0 Defect Found"}, {1, "1 Defect Found"}, {3, "3 Defects Found"}};
    for (const auto &[count, summary] : cases)
        EXPECT_EQ(issueSummary(count, words), QString::fromUtf8(summary)) << count;
    // With no project the summary falls back to a count of 0 and the default singular word.
    EXPECT_EQ(assembleReportData(std::nullopt, AppSettings(), files, us, utc).issueSummary, QStringLiteral("0 Issue Identified"));
}

TEST(ReportAssembly, CompanyImagesAreFilesUnderAppImages)
{
    AppSettings settings;
    settings.companyInfo.companyName = QStringLiteral("Tarn & Wick");
    settings.companyInfo.logoImagePath = QStringLiteral("company_logo.png");
    // A stored name that climbs out of appImages; the record must drop it rather than resolve a
    // path outside the folder.
    settings.companyInfo.signatureImagePath = QStringLiteral("../../etc/passwd");
    settings.report.imageSize = 400;
    const ReportDataModel data = assembleReportData(siteB(0), settings, files, us, utc);
    ASSERT_TRUE(data.companyLogo.has_value());
    EXPECT_TRUE(data.companyLogo->isLocalFile());
    EXPECT_EQ(data.companyLogo->toLocalFile(),
              QStringLiteral("/docs/appImages/company_logo.png")) << "under the folders it was given";
    EXPECT_EQ(data.userSignature, std::nullopt) << "a stored name that leaves the folder is not used";
    EXPECT_EQ(data.imageSize, 400);
}

TEST(ReportAssembly, IssuesAndPhotographsKeepTheirOrder)
{
    ProjectListItemModel project = siteB(0);
    project.issues = {issue(QStringLiteral("Second"), 2), issue(QStringLiteral("First"))};
    project.projectDate = QDateTime(QDate(2024, 3, 5), QTime(12, 0), utc);
    const ReportDataModel data = assembleReportData(project, AppSettings(), files, us, utc);
    // Noon UTC on 2024-03-05, written in the US locale as a long date with the weekday.
    EXPECT_EQ(data.projectDate, QStringLiteral("Tuesday, March 5, 2024"));
    ASSERT_EQ(data.issues.size(), 2);
    EXPECT_EQ(data.issues[0].title, QStringLiteral("Second"));
    // Issue ids are not carried into the report record.
    EXPECT_EQ(data.issues[0].id, std::nullopt);
    EXPECT_EQ(data.issues[0].thumbImage, project.issues[0].images[0].location);
    ASSERT_EQ(data.issues[0].images.size(), 2);
    EXPECT_EQ(data.issues[0].images[1].id, QStringLiteral("IMG-1"));
    EXPECT_EQ(data.issues[0].images[1].location, project.issues[0].images[1].location) << "the photograph, not its thumbnail";
    EXPECT_TRUE(data.issues[1].images.isEmpty());
    EXPECT_EQ(data.issues[1].thumbImage, std::nullopt);

    ProjectListItemModel untitled;
    // A default project with no title still gives an empty project name.
    EXPECT_EQ(assembleReportData(untitled, AppSettings(), files, us, utc).projectName, QString());
}

} // namespace
} // namespace plumbrook
